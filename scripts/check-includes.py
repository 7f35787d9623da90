#!/usr/bin/env python3
"""Holds the product code to its layering; prints each breach and exits 1.

1. Includes run one way between the folders of src/ (one library each):
       check -> driver -> records, db, definition, settings -> platform
   include/kelvador (the shared types) may be used by all and includes only
   itself. A database backend (src/db/NAME/) includes src/db/ and its own
   folder, never another backend; src/db/ itself includes no backend.
   src/records/sort/ (the external sort under the record list) includes
   only its own folder and records/buffered_writer.h of src/records/.
   Unit tests beside the code keep the same direction.
2. Operating-system headers and platform macros appear only in src/platform/.
   Product code elsewhere calls the platform's services. The one file that
   includes the ODBC headers may include <windows.h> before them, under
   _WIN32, as <sql.h> needs the Windows types.

Tests, the benchmark and the fuzz targets (tests/, bench/, fuzz/, *_test.cc,
bench_*.cc) are outside rule 2. Usage: scripts/check-includes.py [ROOT]
"""

import re
import sys
from pathlib import Path

# Which folders each folder may include, besides itself and kelvador/.
ALLOWED = {
    "platform": set(),
    "settings": {"platform"},
    "definition": {"platform"},
    "db": {"platform"},
    "records": {"platform"},
    "driver": {"records", "db", "definition", "settings", "platform"},
    # kelvador-check sits on top of the driver: it takes the driver's
    # command-line rules and diagnostic texts and every stage below.
    "check": {"driver", "records", "db", "definition", "settings", "platform"},
}

SYSTEM_HEADERS = re.compile(
    r"^(unistd|fcntl|pthread|poll|dirent|termios|dlfcn|malloc|signal|csignal|sched|"
    r"semaphore|netdb|pwd|grp|syslog|spawn|execinfo|link|mntent|utime|"
    r"windows|winbase|winsock2?|ws2tcpip|io|direct|process|conio|share|shlobj|"
    r"shellapi|tchar|fileapi|handleapi|processthreadsapi|synchapi|sysinfoapi|"
    r"memoryapi|errhandlingapi|consoleapi|wincon)\.h$|^csignal$|"
    r"^(sys|netinet|arpa|linux|asm|sanitizer|mach)/")

PLATFORM_MACROS = re.compile(
    r"\b(_WIN32|_WIN64|WIN32|__WIN32__|__linux__|__linux|linux|__unix__|__unix|"
    r"__APPLE__|__MACH__|_MSC_VER|__MINGW32__|__MINGW64__|__CYGWIN__|__GLIBC__|"
    r"_POSIX_VERSION|__FreeBSD__|__ANDROID__)\b")

# The file that includes the ODBC headers, and what it may use to do so.
ODBC_HEADERS_FILE = "src/db/odbc/odbc_api.h"
ODBC_HEADERS_ALLOWED = {"windows.h", "_WIN32"}

# What records/sort/ may include of src/records/ besides its own folder.
SORT_MAY_INCLUDE = {"records/buffered_writer.h"}

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def strip_comments_and_strings(text):
    """The code without comments and literals, line breaks kept."""
    pattern = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'',
                         re.S)

    def blank(match):
        token = match.group(0)
        if token.startswith('"'):
            return '""'
        return re.sub(r"[^\n]", " ", token)

    # Keep the names of quoted includes: they are checked separately.
    return pattern.sub(blank, text)


def folder_of(relative):
    """('records', None) for src/records/x.cc; ('db', 'odbc') for src/db/odbc/x.cc."""
    parts = relative.parts
    if parts[0] == "include":
        return "kelvador", None
    sub = parts[2] if len(parts) > 3 else None
    return parts[1], sub


def is_product(relative):
    name = relative.name
    return not (name.endswith("_test.cc") or name.startswith("bench_"))


def check_file(root, path, problems):
    relative = path.relative_to(root)
    text = path.read_text(encoding="utf-8", errors="replace")
    folder, sub = folder_of(relative)
    product = is_product(relative)
    exempt = ODBC_HEADERS_ALLOWED if str(relative) == ODBC_HEADERS_FILE else set()

    for match in INCLUDE.finditer(text):
        kind, name = match.groups()
        line = text.count("\n", 0, match.start()) + 1
        where = f"{relative}:{line}"
        if kind == "<":
            if (product and folder != "platform" and SYSTEM_HEADERS.search(name)
                    and name not in exempt):
                problems.append(f"{where}: operating-system header <{name}> outside src/platform")
            continue
        target = Path(name).parts
        if len(target) < 2:
            continue  # a file beside it
        target_folder = target[0]
        if target_folder == "support" and not product:
            continue  # test helpers in tests/support
        if folder == "kelvador":
            if target_folder != "kelvador":
                problems.append(f'{where}: include/kelvador includes "{name}"')
            continue
        if target_folder not in ALLOWED and target_folder != "kelvador":
            problems.append(f'{where}: "{name}" is no folder of src/ or include/')
            continue
        if target_folder not in ("kelvador", folder) and target_folder not in ALLOWED[folder]:
            problems.append(f'{where}: {folder}/ includes "{name}" (the wrong way)')
            continue
        if folder == "records" and sub == "sort" and target_folder == "records":
            if name not in SORT_MAY_INCLUDE and (len(target) < 3 or target[1] != "sort"):
                problems.append(f'{where}: records/sort/ includes "{name}" of the record list')
            continue
        if target_folder == "db" and folder == "db":
            target_sub = target[1] if len(target) > 2 else None
            if target_sub is not None and target_sub != sub:
                owner = f"db/{sub}/" if sub else "db/"
                problems.append(f'{where}: {owner} includes the backend header "{name}"')

    if product and folder != "platform":
        code = strip_comments_and_strings(text)
        for number, line in enumerate(code.splitlines(), 1):
            for macro in PLATFORM_MACROS.findall(line):
                if macro not in exempt:
                    problems.append(f"{relative}:{number}: platform macro {macro} outside "
                                    "src/platform")


def main():
    root = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent)
    problems = []
    files = sorted(p for base in ("src", "include") for p in (root / base).rglob("*")
                   if p.suffix in (".h", ".cc") and p.is_file())
    for path in files:
        check_file(root, path, problems)
    for problem in problems:
        print(problem)
    if problems:
        print(f"include check: {len(problems)} problem(s) in {len(files)} files")
        return 1
    print(f"include check: {len(files)} files, includes run one way, no system headers "
          "outside src/platform")
    return 0


if __name__ == "__main__":
    sys.exit(main())
