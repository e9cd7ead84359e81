# Checks the built Windows plug-in as a host and the Windows loader see it:
# exactly the eleven entries at ordinals 1 to 11 (so the ordinal base is 1),
# imports from the system DLLs only (no C++, unwind or libwebp DLL), a version
# resource, and the exploit mitigations: ASLR with high-entropy addresses, NX,
# Control Flow Guard (a load configuration whose guard table holds every
# entry, so a host built with the guard may call them) and, on x64, the mark
# of compatibility with hardware shadow stacks. With GUARDED, the objects and
# archives of the plug-in and libwebp ("|"-separated) must each have been
# compiled with Control Flow Guard; they are read with AR (llvm-ar) and
# LLVM_DIS (llvm-dis) in the scratch folder WORK_DIR.
# Run as: cmake -DPLUGIN=<webp.spha> -DREADOBJ=<llvm-readobj>
#         [-DGUARDED=<files> -DAR=<llvm-ar> -DLLVM_DIS=<llvm-dis> -DWORK_DIR=<folder>]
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

# The build compiles with link-time optimisation, so the objects and archive
# members are LLVM bitcode, and code compiled with the guard says so in its
# module flag "cfguard": 2 for the checks and the table of call targets, which
# the link's code generation then emits for that module. Without it, that
# code's indirect calls go unchecked.
if(GUARDED)
  # Every object and archive member as a file of its own under WORK_DIR: the
  # objects in objects/, each archive's members in a folder named after it.
  string(REPLACE "|" ";" guarded "${GUARDED}")
  file(REMOVE_RECURSE "${WORK_DIR}")
  set(modules)
  foreach(file IN LISTS guarded)
    get_filename_component(name "${file}" NAME)
    if(NOT name MATCHES "\\.a$")
      file(COPY "${file}" DESTINATION "${WORK_DIR}/objects")
      list(APPEND modules "objects/${name}")
      continue()
    endif()
    execute_process(COMMAND ${AR} t "${file}" OUTPUT_VARIABLE members RESULT_VARIABLE status)
    file(MAKE_DIRECTORY "${WORK_DIR}/${name}")
    execute_process(COMMAND ${AR} x --output "${WORK_DIR}/${name}" "${file}"
      RESULT_VARIABLE extracted)
    if(NOT status EQUAL 0 OR NOT extracted EQUAL 0)
      message(FATAL_ERROR "${AR} cannot read the members of ${file}")
    endif()
    string(STRIP "${members}" members)
    string(REPLACE "\n" ";" members "${members}")
    list(TRANSFORM members PREPEND "${name}/")
    list(APPEND modules ${members})
  endforeach()
  if(NOT modules)
    message(FATAL_ERROR "no objects read from: ${GUARDED}")
  endif()
  # Two files of one name would land on one another and be read once.
  set(distinct ${modules})
  list(REMOVE_DUPLICATES distinct)
  if(NOT distinct STREQUAL modules)
    message(FATAL_ERROR "objects or archive members of the same name in: ${GUARDED}")
  endif()

  set(unguarded)
  set(bitcode)
  foreach(module IN LISTS modules)
    file(READ "${WORK_DIR}/${module}" magic LIMIT 4 HEX)
    if(magic STREQUAL "4243c0de")
      list(APPEND bitcode "${module}")
    else()
      list(APPEND unguarded "${module} (not LLVM bitcode)")
    endif()
  endforeach()
  # llvm-dis writes each module's text beside it, as <file>.ll.
  if(bitcode)
    execute_process(COMMAND ${LLVM_DIS} ${bitcode} WORKING_DIRECTORY "${WORK_DIR}"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${LLVM_DIS} failed on the bitcode in ${WORK_DIR}")
    endif()
  endif()
  foreach(module IN LISTS bitcode)
    file(STRINGS "${WORK_DIR}/${module}.ll" flag
      REGEX "^![0-9]+ = !{i32 [0-9]+, !\"cfguard\", i32 [0-9]+}$")
    if(NOT flag)
      list(APPEND unguarded "${module} (no cfguard flag)")
    elseif(NOT flag MATCHES ", i32 2}$")
      list(APPEND unguarded "${module} (${flag})")
    endif()
  endforeach()
  if(unguarded)
    list(JOIN unguarded "\n  " unguarded)
    message(FATAL_ERROR "not bitcode compiled with Control Flow Guard (in ${WORK_DIR}):\n  ${unguarded}")
  endif()
endif()
