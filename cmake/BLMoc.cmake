# The moc of every target reads the project's own headers only
# (cmake/MocOwnHeaders.sh.in says why).
#
#   include(cmake/BLMoc.cmake)
#   ...every add_subdirectory()...
#   bl_moc_own_headers()      # last, once every target exists
#
# BL_MOC_OWN_HEADERS=OFF hands the moc every include folder again, which
# makes no difference to what it writes; compare the two builds' autogen
# folders after adding a header that relies on a macro from outside.

option(BL_MOC_OWN_HEADERS "Run the moc with the project's include folders only" ON)

function(bl_moc_own_headers)
  if(NOT BL_MOC_OWN_HEADERS)
    return()
  endif()
  get_target_property(BL_MOC_EXECUTABLE Qt6::moc IMPORTED_LOCATION)
  set(wrapper ${CMAKE_BINARY_DIR}/moc-own-headers)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/MocOwnHeaders.sh.in ${wrapper} @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  bl_targets_below(${CMAKE_SOURCE_DIR} targets)
  foreach(target ${targets})
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE ${wrapper})
    endif()
  endforeach()
endfunction()
