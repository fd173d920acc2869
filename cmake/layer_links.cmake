# The call rule of the layers: one link-only program per folder of
# cmake/layers.txt, made of that folder's libraries whole and the libraries
# they link (the folders below it), with an empty main. A function of a folder
# that calls into a folder above it, even through a declaration of its own
# without an include, leaves an undefined reference and fails the build.
#   cockpit_layer_link(<folder> <library>...)
function(cockpit_layer_link folder)
  set(whole "")
  foreach(lib IN LISTS ARGN)
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  endforeach()
  add_executable(layer_link_${folder} ${COCKPIT_LAYER_LINK_MAIN})
  target_link_libraries(layer_link_${folder} PRIVATE ${whole})
  set_target_properties(layer_link_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${PROJECT_BINARY_DIR}/layer_links)
endfunction()
set(COCKPIT_LAYER_LINK_MAIN ${CMAKE_CURRENT_LIST_DIR}/empty_main.cpp)
