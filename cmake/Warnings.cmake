# Strict warnings for our own code, one interface target that every target links.
add_library(zarnu_warnings INTERFACE)
target_compile_options(zarnu_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(ZARNU_WERROR)
  target_compile_options(zarnu_warnings INTERFACE -Werror)
endif()

if(ZARNU_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(ZARNU_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Adds a static library for one subsystem from the sources of its folder.
function(zarnu_subsystem name)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(NOT sources AND NOT ARGN)
    set(sources ${PROJECT_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${sources} ${ARGN})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE zarnu_warnings)
endfunction()
