# VostrelLib.dll: PE32 for i386 or PE32+ for x86-64, the exports named by the .def file, no C
# runtime and no writable data of its own. What the compiler still calls (memcpy, memset, strlen)
# comes from src/platform/freestanding.cpp; nothing needs libgcc (the bigtime split divides in
# 32-bit steps). No default Windows libraries: the DLL imports from OLEAUT32 alone.
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_C_STANDARD_LIBRARIES "")

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VOSTREL_WIN64 ON)
  if(CMAKE_SYSTEM_PROCESSOR STREQUAL ARM64)
    set(VOSTREL_ARM64 ON)
    set(VOSTREL_DLLTOOL_MACHINE arm64)
    set(vostrel_machine ARM64)
    set(vostrel_convention ARM64)
  else()
    set(VOSTREL_DLLTOOL_MACHINE i386:x86-64)
    set(vostrel_machine x86-64)
    set(vostrel_convention x64)
  endif()
  set(VOSTREL_ENTRY DllEntryPoint)
  # x64 Windows walks every stack through the unwind data (.pdata, .xdata), read-only; keep it.
  set(VOSTREL_TARGET_OPTIONS "")
  # One calling convention and no decorations: the .def's names without their byte counts.
  file(READ ${VOSTREL_DEF} def_text)
  string(REGEX REPLACE "^(;[^\n]*\n)+" "" def_text "${def_text}")
  string(REGEX REPLACE "([A-Za-z_]+)@[0-9]+( +@)" "\\1\\2" def_text "${def_text}")
  set(VOSTREL_DEF ${PROJECT_BINARY_DIR}/VostrelLib.def)
  file(WRITE ${VOSTREL_DEF} "; The export table of the ${vostrel_machine} VostrelLib.dll, made from the 32-bit DLL's. The Windows ${vostrel_convention}\n"
    "; convention has no stdcall and no decorations: names are the plain export names, with the\n"
    "; same ordinals.\n${def_text}")
else()
  set(VOSTREL_WIN64 OFF)
  set(VOSTREL_DLLTOOL_MACHINE i386)
  set(VOSTREL_ENTRY _DllEntryPoint@12)
  set(VOSTREL_TARGET_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)
  # The DLL installs no structured exception handler, and its image says so.
  set(VOSTREL_TARGET_LINK_OPTIONS -Wl,--no-seh)
  # The DLL's code, the core included, is compiled by MinGW's GCC 12, whose MD5 rounds keep the
  # words in i386's few registers where clang 16 spills them (a third slower under Wine): the
  # launcher runs GCC on the command line made for clang. lld links it as every image here.
  set(VOSTREL_DLL_GCC ${VOSTREL_MINGW_TRIPLE}-g++-posix)
  # Every copy and fill through memcpy and memset (src/platform/freestanding.cpp), never an inline
  # rep movs/stos, whose start-up cost dominated the short paths (docs/PERFORMANCE.md).
  list(APPEND VOSTREL_TARGET_OPTIONS -mstringop-strategy=libcall)
endif()

set(VOSTREL_DLL_COMPILE_OPTIONS
  -fno-exceptions -fno-rtti ${VOSTREL_TARGET_OPTIONS} -fno-stack-protector -fno-ident)
foreach(t vostrel_core vostrel_exports)
  target_compile_options(${t} PRIVATE ${VOSTREL_DLL_COMPILE_OPTIONS})
endforeach()

enable_language(RC)
configure_file(src/exports/VostrelLib.rc.in ${PROJECT_BINARY_DIR}/VostrelLib.rc @ONLY)

if(VOSTREL_ARM64)
  include(cmake/ExportTable.cmake)
  enable_language(ASM)
  set(vostrel_export_table ${PROJECT_BINARY_DIR}/exports.S)
  vostrel_write_export_table(${VOSTREL_DEF} VostrelLib.dll ${vostrel_export_table})
else()
  set(vostrel_export_table ${VOSTREL_DEF})
endif()
add_library(VostrelLib SHARED
  $<TARGET_OBJECTS:vostrel_core> $<TARGET_OBJECTS:vostrel_exports>
  src/platform/entry.cpp src/platform/freestanding.cpp ${vostrel_export_table}
  ${PROJECT_BINARY_DIR}/VostrelLib.rc)
# The load configuration (src/platform/load_config.S) comes with vostrel_hardening, as for every
# Windows image built here.
target_compile_options(VostrelLib PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSTREL_DLL_COMPILE_OPTIONS}>)
# memcpy, memset and strlen themselves: no loop of theirs may be recognised as a call to them.
if(VOSTREL_DLL_GCC)
  set_target_properties(vostrel_core vostrel_exports VostrelLib PROPERTIES
    CXX_COMPILER_LAUNCHER "${PROJECT_SOURCE_DIR}/cmake/gcc-launcher.sh;${VOSTREL_DLL_GCC}")
  set_source_files_properties(src/platform/freestanding.cpp PROPERTIES
    COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")
else()  # clang: freestanding, no builtin is a library call it may make up
  set_source_files_properties(src/platform/freestanding.cpp PROPERTIES
    COMPILE_OPTIONS "-ffreestanding;-fno-builtin")
endif()
target_link_libraries(VostrelLib PRIVATE vostrel_internal)
set_target_properties(VostrelLib PROPERTIES PREFIX "" OUTPUT_NAME VostrelLib
                                            IMPORT_PREFIX lib IMPORT_SUFFIX .dll.a)
target_link_options(VostrelLib PRIVATE
  -nostdlib -nostartfiles -s
  -Wl,--kill-at                         # export LongSwap, not LongSwap@4
  -Wl,--entry,${VOSTREL_ENTRY}
  -Wl,--no-insert-timestamp             # reproducible image
  ${VOSTREL_TARGET_LINK_OPTIONS})
if(VOSTREL_ARM64)
  # No MinGW libraries for ARM64: OLEAUT32's import library from the one function imported.
  set(vostrel_oleaut32 ${PROJECT_BINARY_DIR}/oleaut32/liboleaut32.a)
  add_custom_command(OUTPUT ${vostrel_oleaut32}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/oleaut32
    COMMAND ${CMAKE_DLLTOOL} -m arm64 -D OLEAUT32.dll -d ${PROJECT_SOURCE_DIR}/cmake/oleaut32-arm64.def
            -l ${vostrel_oleaut32}
    DEPENDS ${PROJECT_SOURCE_DIR}/cmake/oleaut32-arm64.def
    COMMENT "Import library of OLEAUT32 for ARM64")
  add_custom_target(vostrel_oleaut32_arm64 DEPENDS ${vostrel_oleaut32})
  add_dependencies(VostrelLib vostrel_oleaut32_arm64)
  target_link_libraries(VostrelLib PRIVATE ${vostrel_oleaut32})
  set(VOSTREL_DLLTOOL_FLAGS -m arm64)
  # The exports are those of the .edata section alone, none made up from the objects' symbols.
  target_link_options(VostrelLib PRIVATE -Wl,--exclude-all-symbols)
else()
  target_link_libraries(VostrelLib PRIVATE oleaut32)
endif()

# The MinGW import library, from the .def rather than the linker's own (which, after --kill-at,
# would name the undecorated symbols): a consumer's stdcall references (_LongSwap@4) resolve to
# the undecorated exports. Written in its own folder under its own name: dlltool names the
# library's members after the path it is given.
add_custom_command(TARGET VostrelLib POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} ${VOSTREL_DLLTOOL_FLAGS} -k -d ${VOSTREL_DEF} -l $<TARGET_LINKER_FILE_NAME:VostrelLib>
  WORKING_DIRECTORY $<TARGET_LINKER_FILE_DIR:VostrelLib>
  COMMENT "Import library libVostrelLib.dll.a for MinGW")

# The COFF import library for MSVC, from the same .def. llvm-dlltool writes the short import
# format that link.exe expects; --kill-at maps the decorated names onto the undecorated exports.
find_program(VOSTREL_LLVM_DLLTOOL NAMES llvm-dlltool llvm-dlltool-14 REQUIRED)
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/lib/VostrelLib.lib
  COMMAND ${VOSTREL_LLVM_DLLTOOL} -m ${VOSTREL_DLLTOOL_MACHINE} -k -d ${VOSTREL_DEF} -l ${PROJECT_BINARY_DIR}/lib/VostrelLib.lib
  DEPENDS ${VOSTREL_DEF}
  COMMENT "Import library VostrelLib.lib for MSVC")
add_custom_target(VostrelLib_msvc_implib ALL DEPENDS ${PROJECT_BINARY_DIR}/lib/VostrelLib.lib)

install(TARGETS VostrelLib RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
                           ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${VOSTREL_DEF} ${PROJECT_BINARY_DIR}/lib/VostrelLib.lib
        DESTINATION ${CMAKE_INSTALL_LIBDIR})
