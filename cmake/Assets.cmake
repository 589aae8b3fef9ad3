# The target "assets" gathers the files that the program reads at run time in one folder beside the executable.

set(ORVANE_ASSETS_DIR ${PROJECT_BINARY_DIR}/assets)
add_custom_target(assets ALL)

# orvane_asset(<name> OUTPUTS <files, relative to the assets folder> COMMAND <generator and arguments> [DEPENDS <files>])
# The command runs in the assets folder; the generator may be an executable target.
function(orvane_asset name)
  cmake_parse_arguments(ARG "" "" "OUTPUTS;COMMAND;DEPENDS" ${ARGN})
  list(TRANSFORM ARG_OUTPUTS PREPEND ${ORVANE_ASSETS_DIR}/)
  list(GET ARG_COMMAND 0 generator)
  add_custom_command(OUTPUT ${ARG_OUTPUTS} COMMAND ${ARG_COMMAND} DEPENDS ${generator} ${ARG_DEPENDS}
                     WORKING_DIRECTORY ${ORVANE_ASSETS_DIR} COMMENT "Generating ${name}" VERBATIM)
  add_custom_target(${name}_asset DEPENDS ${ARG_OUTPUTS})
  add_dependencies(assets ${name}_asset)
endfunction()

# Fonts are copied at once, so that whatever lays out text runs without the generated assets.
file(COPY /usr/share/fonts/opentype/inter/Inter-Medium.otf /usr/share/fonts/opentype/inter/Inter-Bold.otf
          /usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf
          /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
     DESTINATION ${ORVANE_ASSETS_DIR}/fonts FOLLOW_SYMLINK_CHAIN)

# orvane_icon_list(<file>): writes one enumerator for each icon of the icon font, such as "ZoomIn = 0xe8ff,".
function(orvane_icon_list file)
  set(codepoints /usr/share/fonts-material-design-icons-iconfont/scss/_variables.scss)
  if(EXISTS ${file} AND NOT ${codepoints} IS_NEWER_THAN ${file})
    return()
  endif()
  file(READ ${codepoints} table)
  string(REGEX MATCHALL "\"[a-z][a-z0-9_]*\": [0-9a-f]+" icons "${table}")
  string(JOIN ",\n" icons ${icons} "")
  foreach(letter a b c d e f g h i j k l m n o p q r s t u v w x y z)
    string(TOUPPER ${letter} capital)
    string(REGEX REPLACE "[\"_]${letter}" ${capital} icons "${icons}")
  endforeach()
  string(REPLACE "_" "" icons "${icons}")
  string(REPLACE "\": " " = 0x" icons "${icons}")
  file(WRITE ${file} "${icons}")
endfunction()
