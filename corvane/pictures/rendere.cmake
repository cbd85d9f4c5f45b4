# Renders one picture into the three sizes the program offers, each as a GIF
# with a one-bit transparent background, plus the faded grey variant that an
# absent charger shows (same file name in the subfolder "grey").
#
#   cmake -DSVG=<source> -DZIEL=<folder> -DRSVG=<rsvg-convert> -DCONVERT=<convert> -P rendere.cmake
#
# Heights 100, 155 and 232 pixels; the width follows the drawing's own aspect,
# so a 214 x 310 drawing gives 70 x 100, 107 x 155 (the tile's default) and
# 161 x 232.

foreach(var SVG ZIEL RSVG CONVERT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "rendere.cmake: ${var} is not set")
  endif()
endforeach()

get_filename_component(name "${SVG}" NAME_WE)
file(MAKE_DIRECTORY "${ZIEL}/grey")

foreach(groesse small:100 medium:155 large:232)
  string(REPLACE ":" ";" paar ${groesse})
  list(GET paar 0 suffix)
  list(GET paar 1 hoehe)
  set(datei "${name}_${suffix}.gif")
  # GIF knows only opaque or transparent: the edge is cut at half coverage,
  # before the grey copy is split off, so both variants share one outline.
  # No dithering: at these sizes it sprinkles noise over every gradient.
  execute_process(
    COMMAND "${RSVG}" --height ${hoehe} "${SVG}"
    COMMAND "${CONVERT}" png:- +dither -channel A -threshold 50% +channel
            "(" +clone -colorspace Gray +level 30%,100% -write "${ZIEL}/grey/${datei}" +delete ")"
            "${ZIEL}/${datei}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
