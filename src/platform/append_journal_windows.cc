// The append journal on Windows. Differences: there are no signals to catch,
// so a run ended by Ctrl+C or killed leaves its journal and the next run that
// takes the file's lock cuts the file back; folders need no flush of their
// own (the file system journals its names).
#include <io.h>
#include <windows.h>

#include "platform/append_journal.h"

namespace kelvador::journal_platform {
namespace {

// Turns the C runtime descriptor into the operating system handle that the Win32 calls below take.
HANDLE HandleOf(int fd) { return reinterpret_cast<HANDLE>(_get_osfhandle(fd)); }

bool Close(HANDLE handle) { return CloseHandle(handle) != 0; }

}  // namespace

// No link resolution: the journal is kept beside the name as given.
std::string ResolvedPath(const std::string& path) { return path; }

void SyncFolder(const std::string&) {}

// Device is the volume serial number; file is the 64-bit file index built from its high and low
// halves.
bool Identify(int fd, std::uint64_t* device, std::uint64_t* file) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(HandleOf(fd), &info)) return false;
  *device = info.dwVolumeSerialNumber;
  *file = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return true;
}

int WriteDurably(const std::string& path, const std::string& text) {
  // CREATE_NEW fails when the name exists; a stale journal is then deleted and creation tried once
  // more. Share mode 0 keeps others out while it is written.
  HANDLE handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_EXISTS &&
      DeleteFileA(path.c_str())) {
    handle = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  }
  if (handle == INVALID_HANDLE_VALUE) return -1;
  DWORD written = 0;
  bool ok = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size();
  // The journal counts only once it is flushed to disk; any failure of the write, the flush or the
  // close deletes the partial file and returns -1.
  ok = FlushFileBuffers(handle) && ok;
  ok = Close(handle) && ok;
  if (!ok) {
    DeleteFileA(path.c_str());
    return -1;
  }
  return 0;
}

int ReadSmall(const std::string& path, std::size_t limit, std::string* text) {
  // The share flags let the journal be read while another handle has it open.
  const HANDLE handle = CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    // A missing folder also counts as no journal (1), as a missing file does.
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 1 : -1;
  }
  text->assign(limit, '\0');
  DWORD got = 0;
  // One ReadFile of at most `limit` bytes; Recover asks for 256, more than a complete journal
  // needs.
  const bool ok = ReadFile(handle, text->data(), static_cast<DWORD>(limit), &got, nullptr);
  Close(handle);
  if (!ok) return -1;
  text->resize(got);
  return 0;
}

int RemoveDurably(const std::string& path) {
  if (DeleteFileA(path.c_str())) return 0;
  const DWORD error = GetLastError();
  // A journal that is already gone counts as removed.
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? 0 : -1;
}

std::int64_t Length(int fd) {
  LARGE_INTEGER size;
  return GetFileSizeEx(HandleOf(fd), &size) ? size.QuadPart : -1;
}

int CutDurably(int fd, std::int64_t length) {
  const HANDLE handle = HandleOf(fd);
  LARGE_INTEGER position;
  position.QuadPart = length;
  // Moves the handle's file pointer to `length`, ends the file there with SetEndOfFile, then
  // flushes; any failing step gives -1.
  const bool ok = handle != INVALID_HANDLE_VALUE &&
                  SetFilePointerEx(handle, position, nullptr, FILE_BEGIN) && SetEndOfFile(handle) &&
                  FlushFileBuffers(handle);
  return ok ? 0 : -1;
}

int SyncData(int fd) { return FlushFileBuffers(HandleOf(fd)) ? 0 : -1; }

// Nothing is armed, so an unexpected end leaves the journal for Recover in the next run.
void ArmSignalCutBack(int, std::int64_t, const std::string&) {}

}  // namespace kelvador::journal_platform
