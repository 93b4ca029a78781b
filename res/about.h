// The about box: its dialog and controls.
#pragma once

#define IDD_ABOUTBOX 104
// The program icon (a click opens Explorer at the program file), the version text,
// the program's path, the two links and the small picture beside the contact link.
#define IDC_ABOUT_PROGRAM_PATH 1015
#define IDC_ABOUT_HOME_LINK 1016
#define IDC_ABOUT_CONTACT_LINK 1017
#define IDC_ABOUT_VERSION 1050
#define IDC_ABOUT_ICON 1053
#define IDC_ABOUT_CONTACT_PICTURE 1060
