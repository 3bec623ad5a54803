# Programs built here find the library by a RUNPATH relative to themselves ($ORIGIN), never by
# the build folder's name: the install rewrites the RUNPATH in place, so the linked one fixes
# the size of .dynstr and the build ID, and an absolute one would make the installed tool differ
# from one checkout folder to another.
set(CMAKE_BUILD_RPATH_USE_ORIGIN ON)

# libvostrel for the peers' side: the fourteen functions as plain C symbols, the BSTR layer and
# the C API (with the code pages it writes texts in) and the C++ API over it, and nothing else
# (hidden visibility and a version script).
add_library(vostrel_bstr OBJECT src/exports/bstr.cpp)
target_link_libraries(vostrel_bstr PRIVATE vostrel_internal)
foreach(t vostrel_core vostrel_exports vostrel_bstr vostrel_capi vostrel_codepage vostrel_api)
  set_target_properties(${t} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endforeach()
set(VOSTREL_OBJECTS $<TARGET_OBJECTS:vostrel_core> $<TARGET_OBJECTS:vostrel_exports>
                    $<TARGET_OBJECTS:vostrel_bstr> $<TARGET_OBJECTS:vostrel_capi>
                    $<TARGET_OBJECTS:vostrel_codepage> $<TARGET_OBJECTS:vostrel_api>)
set(VOSTREL_MAP ${PROJECT_SOURCE_DIR}/src/exports/libvostrel.map)

# What a consumer of either library needs: the public headers and C++17 for vostrel.hpp (the
# library itself is built as C++20, CMAKE_CXX_STANDARD).
function(vostrel_public_interface target)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
                                              $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  target_compile_features(${target} INTERFACE cxx_std_17)
endfunction()

add_library(vostrel SHARED ${VOSTREL_OBJECTS})
set_target_properties(vostrel PROPERTIES VERSION ${PROJECT_VERSION}
                                         SOVERSION ${PROJECT_VERSION_MAJOR})
# Symbols bound at load time: no lazy-binding trampoline runs (and saves the vector registers,
# secrets included, to the stack) on a first call, and the relocations are read-only after.
# The library's calls to its own functions are bound inside it: a host that defines a
# SysAllocString or a constant_time_equal of its own receives no change string and changes no
# verdict.
target_link_options(vostrel PRIVATE -Wl,--version-script=${VOSTREL_MAP} -Wl,-Bsymbolic-functions)
target_link_libraries(vostrel PRIVATE vostrel_hardening)
if(NOT VOSTREL_SANITIZE)  # the sanitizers' runtimes come with the executable, not the library
  target_link_options(vostrel PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET vostrel APPEND PROPERTY LINK_DEPENDS ${VOSTREL_MAP})
vostrel_public_interface(vostrel)

add_library(vostrel_static STATIC ${VOSTREL_OBJECTS})
set_target_properties(vostrel_static PROPERTIES OUTPUT_NAME vostrel)
vostrel_public_interface(vostrel_static)
# The C++ API inside needs the C++ runtime, which a C program's link does not bring.
target_link_libraries(vostrel_static INTERFACE stdc++ m)

install(TARGETS vostrel vostrel_static EXPORT VostrelTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
        INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(FILES include/vostrel/vostrel.hpp DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/vostrel)
