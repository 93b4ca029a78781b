/*
 * Implements CArchive's string encoding. Loads read a length marker (an optional FF FEFF UTF-16
 * flag, then a byte, word, dword or qword length) and then copy the text from memory or read it
 * from the file. Stores append the marker and UTF-16 text either to the caller's vector or to an
 * internal buffer that Flush writes to the file. Every read goes through ReadBytes, which checks
 * m_nRemaining first, so a bad length fails before any allocation. Fail keeps only the first
 * error, and after it no further string is read or written.
 */
#include "framework/Archive.h"

#include <algorithm>
#include <climits>
#include <cstring>

CArchive::CArchive(HANDLE file, Mode mode) : m_mode(mode), m_hFile(file)
{
    if (file == nullptr || file == INVALID_HANDLE_VALUE) {
        Fail(ERROR_INVALID_HANDLE);
        return;
    }
    if (mode == load) {
        LARGE_INTEGER size = {};
        LARGE_INTEGER position = {};
        if (!GetFileSizeEx(file, &size) || !SetFilePointerEx(file, LARGE_INTEGER{}, &position, FILE_CURRENT)) {
            Fail(GetLastError());
            return;
        }
        // The bytes left are the size minus the current position: a 100-byte file at position 40
        // gives 60. A position past the end gives 0, so the first read fails with
        // ERROR_HANDLE_EOF.
        m_nRemaining = size.QuadPart > position.QuadPart ? uint64_t(size.QuadPart - position.QuadPart) : 0;
    }
}

CArchive::CArchive(const void* data, size_t size)
    : m_mode(load), m_pData(static_cast<const BYTE*>(data)), m_nRemaining(data != nullptr ? size : 0)
{
}

CArchive::CArchive(std::vector<BYTE>& out) : m_mode(store), m_pOut(&out)
{
}

BOOL CArchive::Fail(DWORD error)
{
    // A zero code, such as GetLastError returning 0, becomes ERROR_GEN_FAILURE so that the archive
    // still counts as failed.
    if (m_error == ERROR_SUCCESS)
        m_error = error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
    return FALSE;
}

BOOL CArchive::ReadBytes(void* buffer, size_t count)
{
    if (!IsOk())
        return FALSE;
    if (count > m_nRemaining)
        return Fail(ERROR_HANDLE_EOF);
    if (m_pData != nullptr) {
        memcpy(buffer, m_pData, count);
        m_pData += count;
    } else {
        BYTE* out = static_cast<BYTE*>(buffer);
        for (size_t done = 0; done < count;) {
            // Chunks of at most 1 MiB keep each request within ReadFile's DWORD count.
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(count - done, 1u << 20));
            DWORD read = 0;
            if (!ReadFile(m_hFile, out + done, chunk, &read, nullptr))
                return Fail(GetLastError());
            if (read == 0)
                return Fail(ERROR_HANDLE_EOF);  // the file shrank meanwhile
            done += read;
        }
    }
    // m_nRemaining drops only after the whole count has arrived; on a failure it stays as it was,
    // but the archive is failed anyway.
    m_nRemaining -= count;
    return TRUE;
}

BOOL CArchive::ReadByteOrWord(uint64_t& length, WORD& wordLength, BOOL& complete)
{
    BYTE byteLength = 0;
    if (!ReadValue(byteLength))
        return FALSE;
    complete = byteLength < 0xFF;
    if (complete) {
        length = byteLength;
        return TRUE;
    }
    return ReadValue(wordLength);
}

BOOL CArchive::ReadLength(uint64_t& length, BOOL& wide)
{
    wide = FALSE;
    WORD wordLength = 0;
    BOOL complete = FALSE;
    if (!ReadByteOrWord(length, wordLength, complete))
        return FALSE;
    if (!complete && wordLength == 0xFFFE) {
        // The UTF-16 marker; the length follows in its own byte-or-word form.
        wide = TRUE;
        if (!ReadByteOrWord(length, wordLength, complete))
            return FALSE;
    }
    if (complete)
        return TRUE;
    // For example, bytes FF 34 12 give wordLength 0x1234, which is returned as a length of 4660. A
    // word of 0xFFFF leads to a dword, and a dword of 0xFFFFFFFF leads to the 64-bit form.
    if (wordLength != 0xFFFF) {
        length = wordLength;
        return TRUE;
    }
    DWORD dwordLength = 0;
    if (!ReadValue(dwordLength))
        return FALSE;
    if (dwordLength != 0xFFFFFFFF) {
        length = dwordLength;
        return TRUE;
    }
    return ReadValue(length);
}

CArchive& CArchive::operator>>(std::wstring& text)
{
    return ReadString(text, UINT64_MAX);
}

CArchive& CArchive::ReadString(std::wstring& text, uint64_t maxLength)
{
    if (m_mode != load) {
        Fail(ERROR_INVALID_FUNCTION);
        return *this;
    }
    uint64_t length = 0;
    BOOL wide = FALSE;
    if (!ReadLength(length, wide))
        return *this;
    // Nothing is allocated for more than the input still holds, nor read for more
    // than the caller can use. An ANSI character takes at most two bytes.
    if (length > (wide ? m_nRemaining / 2 : m_nRemaining)) {
        Fail(ERROR_HANDLE_EOF);
        return *this;
    }
    // maxLength counts characters, while an ANSI length counts bytes, so it is doubled here. With
    // maxLength 10, up to 20 bytes pass this check, and the converted count is checked again
    // below. The UINT64_MAX / 2 test stops the doubling from overflowing.
    if (length > (wide || maxLength > UINT64_MAX / 2 ? maxLength : 2 * maxLength)) {
        Fail(ERROR_INVALID_DATA);
        return *this;
    }
    if (wide) {
        // length is at most m_nRemaining / 2 here, so the byte count below cannot overflow. The
        // result replaces text only after a full read.
        std::wstring result(static_cast<size_t>(length), L'\0');
        if (ReadBytes(result.data(), result.size() * sizeof(wchar_t)))
            text.swap(result);
        return *this;
    }
    std::string bytes(static_cast<size_t>(length), '\0');
    if (!ReadBytes(bytes.data(), bytes.size()))
        return *this;
    if (bytes.empty()) {
        text.clear();
        return *this;
    }
    // MultiByteToWideChar takes an int length.
    if (bytes.size() > INT_MAX) {
        Fail(ERROR_INVALID_DATA);
        return *this;
    }
    // The first call only measures the output; the second call fills a string of that size.
    int count = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (count <= 0) {
        Fail(ERROR_INVALID_DATA);
        return *this;
    }
    if (static_cast<uint64_t>(count) > maxLength) {
        Fail(ERROR_INVALID_DATA);
        return *this;
    }
    std::wstring result(static_cast<size_t>(count), L'\0');
    MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), result.data(), count);
    text.swap(result);
    return *this;
}

void CArchive::WriteBytes(const void* data, size_t count)
{
    const BYTE* bytes = static_cast<const BYTE*>(data);
    // A memory archive appends straight to the caller's vector; a file archive collects its bytes
    // in m_buffer until Flush.
    std::vector<BYTE>& out = m_pOut != nullptr ? *m_pOut : m_buffer;
    out.insert(out.end(), bytes, bytes + count);
}

CArchive& CArchive::operator<<(const std::wstring& text)
{
    if (m_mode != store) {
        Fail(ERROR_INVALID_FUNCTION);
        return *this;
    }
    if (!IsOk())
        return *this;
    const uint64_t length = text.size();
    // Stores always write the UTF-16 marker. For example, 300 characters give FF FE FF, then FF,
    // then 2C 01, then 600 bytes of text.
    WriteValue<BYTE>(0xFF);
    WriteValue<WORD>(0xFFFE);
    if (length < 0xFF) {
        WriteValue<BYTE>(static_cast<BYTE>(length));
    } else {
        WriteValue<BYTE>(0xFF);
        if (length < 0xFFFE) {
            WriteValue<WORD>(static_cast<WORD>(length));
        } else {
            WriteValue<WORD>(0xFFFF);
            if (length < 0xFFFFFFFF) {
                WriteValue<DWORD>(static_cast<DWORD>(length));
            } else {
                WriteValue<DWORD>(0xFFFFFFFF);
                WriteValue<uint64_t>(length);
            }
        }
    }
    WriteBytes(text.data(), text.size() * sizeof(wchar_t));
    return *this;
}

BOOL CArchive::Flush()
{
    if (m_mode == store && m_hFile != nullptr && IsOk()) {
        for (size_t done = 0; done < m_buffer.size();) {
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(m_buffer.size() - done, 1u << 20));
            DWORD written = 0;
            // A write of zero bytes counts as a failure, so the loop cannot spin forever.
            if (!WriteFile(m_hFile, m_buffer.data() + done, chunk, &written, nullptr) || written == 0) {
                Fail(GetLastError());
                break;
            }
            done += written;
        }
    }
    // The buffer is cleared even after a failure, so the unwritten bytes are dropped. The result
    // also reflects earlier failures.
    m_buffer.clear();
    return IsOk();
}
