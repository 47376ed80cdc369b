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
  # A target shows its own headers only, still included as "folder/Header.h":
  # its include root in the build tree holds a single link, named after its
  # folder below src/, to that folder. So a target sees the headers of the
  # targets it links and of no other.
  file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR}/src ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PRIVATE zarnu_warnings)
endfunction()
