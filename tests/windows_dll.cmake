# Checks the built Windows plug-in as a host and the Windows loader see it:
# exactly the eleven entries at ordinals 1 to 11 (so the ordinal base is 1),
# imports from the system DLLs only (no C++, unwind or libwebp DLL), a version
# resource, and the exploit mitigations: ASLR with high-entropy addresses, NX,
# Control Flow Guard (a load configuration whose guard table holds every
# entry, so a host built with the guard may call them) and, on x64, the mark
# of compatibility with hardware shadow stacks. With GUARDED, the objects and
# archives of the plug-in and libwebp ("|"-separated) must each have been
# compiled with Control Flow Guard.
# Run as: cmake -DPLUGIN=<webp.spha> -DREADOBJ=<llvm-readobj> [-DGUARDED=<files>]
#         -P windows_dll.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${READOBJ} --file-headers --coff-exports --coff-imports --coff-resources
                        --coff-load-config --coff-debug-directory ${PLUGIN}
  OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${READOBJ} failed on ${PLUGIN}")
endif()

string(REGEX MATCHALL "Export {[^}]*}" exports "${dump}")
set(found)
set(entry_rvas)
foreach(export IN LISTS exports)
  string(REGEX MATCH "Ordinal: ([0-9]+)" _ "${export}")
  set(ordinal ${CMAKE_MATCH_1})
  string(REGEX MATCH "RVA: (0x[0-9A-F]+)" _ "${export}")
  list(APPEND entry_rvas ${CMAKE_MATCH_1})
  string(REGEX MATCH "Name: ([^\n]*)" _ "${export}")
  list(APPEND found "${ordinal}=${CMAKE_MATCH_1}")
endforeach()
set(expected 1=GetPluginInfoW 2=IsSupportedW 3=GetPictureInfoW 4=GetPictureW 5=GetPreviewW
    6=GetPluginInfo 7=IsSupported 8=GetPictureInfo 9=GetPicture 10=GetPreview 11=ConfigurationDlg)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "exports: ${found}\nexpected: ${expected}")
endif()

string(REGEX MATCHALL "Import {\n  Name: [^\n]*" imports "${dump}")
list(TRANSFORM imports REPLACE "Import {\n  Name: " "")
set(foreign ${imports})
list(FILTER foreign EXCLUDE REGEX "^(KERNEL32|USER32)\\.dll$|^api-ms-win-crt-[a-z]+-l1-1-0\\.dll$")
if(NOT imports OR foreign)
  message(FATAL_ERROR "imports: ${imports}\nnot system DLLs: ${foreign}")
endif()

if(NOT dump MATCHES "Type: VERSIONINFO \\(ID 16\\)")
  message(FATAL_ERROR "no version resource in ${PLUGIN}")
endif()

# --- Exploit mitigations -----------------------------------------------------
set(missing)
foreach(mark DYNAMIC_BASE HIGH_ENTROPY_VA NX_COMPAT GUARD_CF)
  if(NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_${mark} \\(")
    list(APPEND missing ${mark})
  endif()
endforeach()
if(dump MATCHES "Machine: IMAGE_FILE_MACHINE_AMD64"
   AND NOT dump MATCHES "IMAGE_DLL_CHARACTERISTICS_EX_CET_COMPAT \\(")
  list(APPEND missing CET_COMPAT)
endif()
if(missing)
  message(FATAL_ERROR "${PLUGIN} lacks the marks: ${missing}")
endif()

# The loader only honours the guard through the load configuration: its check
# function (and the dispatch function that x64 code calls through), and the
# table of valid call targets with flags saying that it is there.
if(NOT dump MATCHES "LoadConfig \\[")
  message(FATAL_ERROR "${PLUGIN} has no load configuration")
endif()
set(guard_fields GuardCFCheckFunction GuardCFFunctionTable GuardCFFunctionCount)
if(dump MATCHES "Machine: IMAGE_FILE_MACHINE_AMD64")
  list(APPEND guard_fields GuardCFCheckDispatch)
endif()
foreach(field IN LISTS guard_fields)
  string(REGEX MATCH "\n  ${field}: ([0-9A-Fx]+)" line "${dump}")
  if(NOT line OR CMAKE_MATCH_1 MATCHES "^(0|0x0)$")
    message(FATAL_ERROR "load configuration of ${PLUGIN}: ${field} is zero or missing")
  endif()
endforeach()
string(REGEX MATCH "GuardFlags \\[[^]]*\\]" guard_flags "${dump}")
foreach(flag CF_INSTRUMENTED CF_FUNCTION_TABLE_PRESENT)
  if(NOT guard_flags MATCHES "${flag} ")
    message(FATAL_ERROR "load configuration of ${PLUGIN}: no ${flag} in ${guard_flags}")
  endif()
endforeach()

# Every entry is a valid call target, at image base + its RVA.
string(REGEX MATCH "ImageBase: (0x[0-9A-F]+)" _ "${dump}")
set(image_base ${CMAKE_MATCH_1})
string(REGEX MATCH "GuardFidTable \\[[^]]*\\]" guard_table "${dump}")
string(REGEX MATCHALL "0x[0-9A-F]+" guard_targets "${guard_table}")
foreach(rva IN LISTS entry_rvas)
  math(EXPR address "${image_base} + ${rva}" OUTPUT_FORMAT HEXADECIMAL)
  string(TOUPPER "${address}" address)
  string(REPLACE "0X" "0x" address "${address}")
  if(NOT address IN_LIST guard_targets)
    message(FATAL_ERROR "entry at ${address} is not in the guard table of ${PLUGIN}")
  endif()
endforeach()

# Code compiled with the guard says so in its @feat.00 symbol (bit 0x800);
# without it, its indirect calls go unchecked.
if(GUARDED)
  string(REPLACE "|" ";" guarded "${GUARDED}")
  execute_process(COMMAND ${READOBJ} --symbols ${guarded}
    OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${READOBJ} failed on ${guarded}")
  endif()
  string(REGEX MATCHALL "File: [^\n]*|Name: @feat\\.00\n *Value: [0-9]+" items "${symbols}")
  set(unguarded)
  set(object "")
  foreach(item IN LISTS items)
    if(item MATCHES "^File: (.*)")
      if(object)
        list(APPEND unguarded "${object}")
      endif()
      set(object "${CMAKE_MATCH_1}")
    elseif(object)
      string(REGEX MATCH "[0-9]+$" features "${item}")
      math(EXPR guard "${features} & 0x800")
      if(guard)
        set(object "")
      endif()
    endif()
  endforeach()
  if(object)
    list(APPEND unguarded "${object}")
  endif()
  if(NOT items MATCHES "File: ")
    message(FATAL_ERROR "no objects read from: ${GUARDED}")
  endif()
  if(unguarded)
    list(JOIN unguarded "\n  " unguarded)
    message(FATAL_ERROR "compiled without Control Flow Guard:\n  ${unguarded}")
  endif()
endif()
