# What cmake --install adds for consumers, and the archives cpack makes of an install.
include(CMakePackageConfigHelpers)

if(NOT WIN32)
  # find_package(Vostrel) gives vostrel::vostrel (shared) and vostrel::vostrel_static.
  install(EXPORT VostrelTargets NAMESPACE vostrel:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vostrel)
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VostrelConfig.cmake.in
    ${PROJECT_BINARY_DIR}/VostrelConfig.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vostrel)
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/VostrelConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/VostrelConfig.cmake ${PROJECT_BINARY_DIR}/VostrelConfigVersion.cmake
          DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Vostrel)

  # pkg-config: vostrel for C, vostrel++ (vostrel and the C++ standard) for C++. Relocatable,
  # the prefix is found from the .pc file's own place; a system install names its folders, so
  # that pkg-config drops the system's own.
  if(VOSTREL_RELOCATABLE)
    file(RELATIVE_PATH VOSTREL_PC_TO_PREFIX /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
    string(REGEX REPLACE "/$" "" VOSTREL_PC_TO_PREFIX ${VOSTREL_PC_TO_PREFIX})
    set(VOSTREL_PC_PREFIX "\${pcfiledir}/${VOSTREL_PC_TO_PREFIX}")
  else()
    set(VOSTREL_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
  endif()
  foreach(module vostrel vostrel++)
    configure_file(${PROJECT_SOURCE_DIR}/cmake/${module}.pc.in ${PROJECT_BINARY_DIR}/${module}.pc
                   @ONLY)
    install(FILES ${PROJECT_BINARY_DIR}/${module}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
  endforeach()
endif()

# Every archive carries what it needs to be read: the README (which the headers refer to) with
# the pictures it shows, the license and the guides; the Windows ones also the C# and Pascal
# declarations, and those with vostrel.exe its manual.
if(VOSTREL_RELOCATABLE)
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)
  install(FILES ${PROJECT_SOURCE_DIR}/docs/INTEROP.md ${PROJECT_SOURCE_DIR}/docs/PERFORMANCE.md
                ${PROJECT_SOURCE_DIR}/docs/web-light.png ${PROJECT_SOURCE_DIR}/docs/web-dark.png
          DESTINATION docs)
  if(WIN32)
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/dotnet/VostrelLib.cs DESTINATION bindings/dotnet)
    install(FILES ${PROJECT_SOURCE_DIR}/bindings/pascal/VostrelLib.pas DESTINATION bindings/pascal)
  endif()
  # Windows has no man to read docs/vostrel.1: the page as groff lays it out for a terminal, as
  # plain UTF-8 text with Windows' line ends, neither hyphenated (which would split option names)
  # nor justified (which would spread a synopsis), as man --nh --nj shows it.
  if(WIN32 AND TARGET vostrel_tool)
    find_program(VOSTREL_GROFF groff REQUIRED)
    set(vostrel_manual ${PROJECT_BINARY_DIR}/vostrel.txt)
    string(CONCAT vostrel_render [[printf '.ad l\n.de ad\n..\n' | cat - "$1" |]]
           [[ "$0" -Kutf-8 -man -Tutf8 -rHY=0 -P-cbou | sed 's/$/\r/' >"$2"]])
    add_custom_command(OUTPUT ${vostrel_manual}
      COMMAND bash -o pipefail -c ${vostrel_render}
              ${VOSTREL_GROFF} ${PROJECT_SOURCE_DIR}/docs/vostrel.1 ${vostrel_manual}
      DEPENDS ${PROJECT_SOURCE_DIR}/docs/vostrel.1 VERBATIM)
    add_custom_target(vostrel_manual ALL DEPENDS ${vostrel_manual})
    install(FILES ${vostrel_manual} DESTINATION docs)
  endif()
endif()

set(CPACK_PACKAGE_NAME VostrelLib)
set(CPACK_PACKAGE_VENDOR VostrelLib)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(VOSTREL_ARM64)
    set(CPACK_PACKAGE_FILE_NAME VostrelLib-${PROJECT_VERSION}-winarm64)
  elseif(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME VostrelLib-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME VostrelLib-${PROJECT_VERSION}-win32)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_PACKAGE_FILE_NAME vostrel-${PROJECT_VERSION}-linux-x86_64)
endif()
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
