# No screen hands out its child controls: in every class and struct of game/'s headers a pointer data
# member (or a list of pointers) sits in a private section. Others reach a control through the tree by its path, or through
# the intent and read-only views the screen offers. Run by CTest (game.private_children).
file(GLOB_RECURSE headers ${GAME_DIR}/include/game/*.h)
set(public_children "")
foreach(header ${headers})
  file(STRINGS ${header} lines)
  set(access "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^class [A-Za-z_]+.*{$")
      set(access private)
    elseif(line MATCHES "^struct [A-Za-z_]+.*{$")
      set(access public)
    elseif(line MATCHES "^(public|protected|private):")
      set(access ${CMAKE_MATCH_1})
    elseif(line MATCHES "^[ ]+(static|return) " OR line MATCHES "Signal<")
      # constants, inline bodies and signals hold no children
    elseif(line MATCHES "^[ ]+[^(=;]*\\*>?[ ]*([A-Za-z_][A-Za-z0-9_]*)( = [^;(]*)?;" AND NOT access STREQUAL "private"
           AND NOT access STREQUAL "")
      file(RELATIVE_PATH rel ${GAME_DIR} ${header})
      string(APPEND public_children "\n  ${rel}: ${CMAKE_MATCH_1} is ${access}")
    endif()
  endforeach()
endforeach()
if(public_children)
  message(FATAL_ERROR "Child pointers other units could reach:${public_children}")
endif()
