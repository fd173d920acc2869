# The call rule of the layers: one link-only program per folder of
# cmake/layers.txt, made of that folder's libraries whole and the libraries
# they link (the folders below it), with an empty main. A function of a folder
# that calls into a folder above it, even through a declaration of its own
# without an include, leaves an undefined reference and fails the build. A
# library split out of a folder (one that other programs link too, and that
# the folder's own library links) is named with it and linked whole as well,
# wherever it appears in the program's link line.
#   cockpit_layer_link(<folder> <library>...)
function(cockpit_layer_link folder)
  set(whole "")
  add_executable(layer_link_${folder} ${COCKPIT_LAYER_LINK_MAIN})
  foreach(lib IN LISTS ARGN)
    list(APPEND whole "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    cockpit_link_whole(layer_link_${folder} ${lib})
  endforeach()
  target_link_libraries(layer_link_${folder} PRIVATE ${whole})
  set_target_properties(layer_link_${folder} PROPERTIES RUNTIME_OUTPUT_DIRECTORY
                        ${PROJECT_BINARY_DIR}/layer_links)
endfunction()

# Links library whole into a program, also where another library of the
# program links it as usual (which alone would make the two ways clash).
#   cockpit_link_whole(<program> <library>)
function(cockpit_link_whole program lib)
  set_property(TARGET ${program} PROPERTY LINK_LIBRARY_OVERRIDE_${lib} WHOLE_ARCHIVE)
endfunction()
set(COCKPIT_LAYER_LINK_MAIN ${CMAKE_CURRENT_LIST_DIR}/empty_main.cpp)
