#!/usr/bin/env bash
# Fails unless every plug-in given exports exactly one symbol,
# _IKvModule_Create. Reads ELF (nm), PE (objdump) and Mach-O (nm) files.
# A PE plug-in must also import only the system's own DLLs: the C++ runtime
# is linked in, not loaded beside it.
set -uo pipefail
system_dll='^(kernel32|msvcrt|ucrtbase|ntdll|user32|advapi32|bcrypt|api-ms-win-[a-z0-9-]+)\.dll$'

exports() {  # exports <file>: one exported symbol a line
  case "$(head -c 4 "$1" | od -An -tx1 | tr -d ' ')" in
    7f454c46)  # ELF
      nm -D --defined-only "$1" | awk '$2 ~ /^[TtWwVvBbDdRr]$/ {print $3}' \
        | grep -v -E '^(_init|_fini|_edata|_end|__bss_start)$' ;;
    4d5a*)  # PE: the names of the export table
      objdump -p "$1" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | awk '/^\t\[/ {print $NF}' ;;
    cffaedfe|cefaedfe)  # Mach-O: its names carry a leading underscore
      nm -g -U "$1" | awk '{print $NF}' | sed 's/^_//' ;;
    *) echo "(not an ELF, PE or Mach-O file)" ;;
  esac
}

status=0
for f in "$@"; do
  syms=$(exports "$f")
  if [ "$syms" != "_IKvModule_Create" ]; then
    echo "$f exports:"; echo "$syms"; status=1
    continue
  fi
  if [ "$(head -c 2 "$f")" = MZ ]; then
    foreign=$(objdump -p "$f" | awk '/DLL Name:/ {print $3}' | grep -v -i -E "$system_dll")
    if [ -n "$foreign" ]; then
      echo "$f imports DLLs that are not the system's:"; echo "$foreign"; status=1
      continue
    fi
    echo "$f: _IKvModule_Create only, system DLLs only"
  else
    echo "$f: _IKvModule_Create only"
  fi
done
exit $status
