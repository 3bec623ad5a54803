# VostrelLib.dll: PE32 for i386 or PE32+ for x86-64, the exports named by the .def file, no C
# runtime and no writable data of its own. What the compiler still calls (memcpy, memset, strlen)
# comes from src/frame/freestanding.cpp; nothing needs libgcc (the bigtime split divides in 32-bit
# steps). No default Windows libraries: the DLL imports from OLEAUT32 alone.
set(CMAKE_CXX_STANDARD_LIBRARIES "")
set(CMAKE_C_STANDARD_LIBRARIES "")

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  set(VOSTREL_WIN64 ON)
  set(VOSTREL_DLLTOOL_MACHINE i386:x86-64)
  set(VOSTREL_ENTRY DllEntryPoint)
  # x64 Windows walks every stack through the unwind data (.pdata, .xdata), read-only; keep it.
  set(VOSTREL_TARGET_OPTIONS "")
  # One calling convention and no decorations: the .def's names without their byte counts.
  file(READ ${VOSTREL_DEF} def_text)
  string(REGEX REPLACE "^(;[^\n]*\n)+" "" def_text "${def_text}")
  string(REGEX REPLACE "([A-Za-z_]+)@[0-9]+( +@)" "\\1\\2" def_text "${def_text}")
  set(VOSTREL_DEF ${PROJECT_BINARY_DIR}/VostrelLib.def)
  file(WRITE ${VOSTREL_DEF} "; The export table of the x86-64 VostrelLib.dll, made from the 32-bit DLL's. The Windows x64\n"
    "; convention has no stdcall and no decorations: names are the plain export names, with the\n"
    "; same ordinals.\n${def_text}")
else()
  set(VOSTREL_WIN64 OFF)
  set(VOSTREL_DLLTOOL_MACHINE i386)
  set(VOSTREL_ENTRY _DllEntryPoint@12)
  set(VOSTREL_TARGET_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)
  # The DLL installs no structured exception handler, and its image says so.
  set(VOSTREL_TARGET_LINK_OPTIONS -Wl,--no-seh)
  # Every copy and fill through memcpy and memset (src/frame/freestanding.cpp), never an inline
  # rep movs/stos, whose start-up cost dominated the short paths (docs/PERFORMANCE.md).
  list(APPEND VOSTREL_TARGET_OPTIONS -mstringop-strategy=libcall)
endif()

set(VOSTREL_DLL_COMPILE_OPTIONS
  -fno-exceptions -fno-rtti ${VOSTREL_TARGET_OPTIONS} -fno-stack-protector -fno-ident)
foreach(t vostrel_core vostrel_exports)
  target_compile_options(${t} PRIVATE ${VOSTREL_DLL_COMPILE_OPTIONS})
endforeach()

enable_language(RC)
configure_file(src/frame/VostrelLib.rc.in ${PROJECT_BINARY_DIR}/VostrelLib.rc @ONLY)

add_library(VostrelLib SHARED
  $<TARGET_OBJECTS:vostrel_core> $<TARGET_OBJECTS:vostrel_exports>
  src/frame/entry.cpp src/frame/freestanding.cpp ${VOSTREL_DEF} ${PROJECT_BINARY_DIR}/VostrelLib.rc)
target_compile_options(VostrelLib PRIVATE $<$<COMPILE_LANGUAGE:CXX>:${VOSTREL_DLL_COMPILE_OPTIONS}>)
# memcpy, memset and strlen themselves: no loop of theirs may be recognised as a call to them.
set_source_files_properties(src/frame/freestanding.cpp PROPERTIES
  COMPILE_OPTIONS "-fno-builtin;-fno-tree-loop-distribute-patterns")
target_link_libraries(VostrelLib PRIVATE vostrel_internal)
set_target_properties(VostrelLib PROPERTIES PREFIX "" OUTPUT_NAME VostrelLib
                                            IMPORT_PREFIX lib IMPORT_SUFFIX .dll.a)
target_link_options(VostrelLib PRIVATE
  -nostdlib -nostartfiles -s
  -Wl,--kill-at                         # export LongSwap, not LongSwap@4
  -Wl,--entry,${VOSTREL_ENTRY}
  -Wl,--no-insert-timestamp             # reproducible image
  -Wl,--enable-auto-image-base
  ${VOSTREL_TARGET_LINK_OPTIONS})
target_link_libraries(VostrelLib PRIVATE oleaut32)

# GNU ld marks the version resource's section writable whatever its input says; the image must
# have no writable data of its own, so the section is made read-only after the link.
find_program(VOSTREL_LLVM_OBJCOPY NAMES llvm-objcopy llvm-objcopy-14 REQUIRED)
add_custom_command(TARGET VostrelLib POST_BUILD
  COMMAND ${VOSTREL_LLVM_OBJCOPY} --set-section-flags .rsrc=alloc,load,readonly,data
          $<TARGET_FILE:VostrelLib>
  COMMENT "Version resource of VostrelLib.dll made read-only")

# The MinGW import library, from the .def rather than the linker's own (which, after --kill-at,
# would name the undecorated symbols): a consumer's stdcall references (_LongSwap@4) resolve to
# the undecorated exports. Written in its own folder under its own name: dlltool names the
# library's members after the path it is given.
add_custom_command(TARGET VostrelLib POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} -k -d ${VOSTREL_DEF} -l $<TARGET_LINKER_FILE_NAME:VostrelLib>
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
