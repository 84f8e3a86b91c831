# Builds the SCID 4 fixture database from games.pgn with SCID's own interpreter:
#   cd tests/data/scid && rm -f games.si4 games.sn4 games.sg4 && tkscid make_fixtures.tcl
set base [sc_base create games]
puts [sc_base import $base games.pgn]
sc_base close $base
set base [sc_base open games]
for {set i 1} {$i <= [sc_base numGames $base]} {incr i} {
  sc_game load $i
  puts [sc_game pgn]
}
exit 0
