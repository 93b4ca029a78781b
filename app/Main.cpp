// The program's entry point and its one application object.
#include "app/VestuApp.h"

CVestuApp theApp;

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, LPWSTR cmdLine, int cmdShow)
{
    return AfxWinMain(instance, cmdLine, cmdShow);
}
