# libvostrel for the peers' side: the fourteen functions as plain C symbols, the BSTR layer and
# the C++ API, and nothing else (hidden visibility and a version script).
add_library(vostrel_bstr OBJECT src/frame/bstr.cpp)
target_include_directories(vostrel_bstr PRIVATE ${CMAKE_SOURCE_DIR}/src ${CMAKE_SOURCE_DIR}/include)
foreach(t vostrel_core vostrel_exports vostrel_bstr vostrel_api)
  set_target_properties(${t} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endforeach()
set(VOSTREL_OBJECTS $<TARGET_OBJECTS:vostrel_core> $<TARGET_OBJECTS:vostrel_exports>
                    $<TARGET_OBJECTS:vostrel_bstr> $<TARGET_OBJECTS:vostrel_api>)

add_library(vostrel SHARED ${VOSTREL_OBJECTS})
set_target_properties(vostrel PROPERTIES VERSION ${PROJECT_VERSION}
                                         SOVERSION ${PROJECT_VERSION_MAJOR})
# Symbols bound at load time: no lazy-binding trampoline runs (and saves the vector registers,
# secrets included, to the stack) on a first call, and the relocations are read-only after.
target_link_options(vostrel PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/frame/libvostrel.map
                                    -Wl,-z,now -Wl,-z,relro)
if(NOT VOSTREL_SANITIZE)  # the sanitizers' runtimes come with the executable, not the library
  target_link_options(vostrel PRIVATE -Wl,--no-undefined)
endif()
set_property(TARGET vostrel APPEND PROPERTY LINK_DEPENDS ${CMAKE_SOURCE_DIR}/src/frame/libvostrel.map)
target_include_directories(vostrel PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                          $<INSTALL_INTERFACE:include>)

add_library(vostrel_static STATIC ${VOSTREL_OBJECTS})
set_target_properties(vostrel_static PROPERTIES OUTPUT_NAME vostrel)
target_include_directories(vostrel_static PUBLIC $<BUILD_INTERFACE:${CMAKE_SOURCE_DIR}/include>
                                                 $<INSTALL_INTERFACE:include>)

install(TARGETS vostrel vostrel_static EXPORT VostrelTargets
        LIBRARY DESTINATION lib ARCHIVE DESTINATION lib INCLUDES DESTINATION include)
install(FILES include/vostrel/vostrel.hpp DESTINATION include/vostrel)
