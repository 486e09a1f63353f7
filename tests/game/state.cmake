# No screen lets another unit write its state: in every class of game/'s headers a data member that can
# change (not const, static, a reference or a signal) sits in a private section. Tests arrange a run
# through tests/game/RunSetup.h, content tweaks and the screens' verbs. Every header is held to it, with
# no exceptions. Run by CTest (game.private_state).
file(GLOB_RECURSE headers ${GAME_DIR}/include/game/*.h)
set(public_state "")
foreach(header ${headers})
  file(RELATIVE_PATH rel ${GAME_DIR}/include/game ${header})
  file(STRINGS ${header} lines)
  set(access "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^class [A-Za-z_]+.*{$")
      set(access private)
    elseif(line MATCHES "^(struct|enum|union) ")
      set(access "")  # plain records and lists of names
    elseif(line MATCHES "^(public|protected|private):")
      set(access ${CMAKE_MATCH_1})
    elseif(access STREQUAL "private" OR access STREQUAL "" OR line MATCHES "[()]" OR line MATCHES "Signal<")
      # functions, and what other units may only read or connect to
    elseif(line MATCHES "^    (static|const|constexpr|using|friend|typedef|return|enum|struct|class|template) ")
    elseif(line MATCHES "^    [A-Za-z_][^=;{&]*[ >*]([A-Za-z_][A-Za-z0-9_]*)( = [^;]*|{[^;]*})?;")
      string(APPEND public_state "\n  ${rel}: ${CMAKE_MATCH_1} is ${access}")
    endif()
  endforeach()
endforeach()
if(public_state)
  message(FATAL_ERROR "State other units could write:${public_state}")
endif()
