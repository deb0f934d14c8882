#!/usr/bin/env bash
# install_test.sh BUILD -- installs the build into a temporary prefix and starts the installed game
# and editor headless with a temporary HOME: their data folders are made and written there, the
# installed game draws the title the build draws, and nothing is written into the prefix or the
# folder they are started in. Then the bad cases: no home to make the data folder in, a --data
# folder that does not exist, an installed Date/ file missing (and the user's own copy of it).
# The menu entries and the AppStream file are checked with their validators where installed.
# Needs the whole build (cmake --install takes what the build made).
set -euo pipefail
# The sanitizer run preloads its runtime into every test: this script starts again without it
# and hands it to the programs only, as the end-to-end scripts do.
if [ -n "${LD_PRELOAD:-}" ]; then
  export KESTRUNE_PROGRAM_PRELOAD=${KESTRUNE_PROGRAM_PRELOAD:-$LD_PRELOAD}
  exec env -u LD_PRELOAD bash "$0" "$@"
fi
preload=${KESTRUNE_PROGRAM_PRELOAD:-}
build=$(cd "$1" && pwd)
export SDL_VIDEODRIVER=${SDL_VIDEODRIVER:-offscreen} SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
unset XDG_DATA_HOME
scratch=$(mktemp -d "${TEST_TMPDIR:-/tmp}/install.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

fail() { echo "install_test: FAIL: $*" >&2; exit 1; }
say() { echo "install_test: $*"; }

prefix=$scratch/prefix
if ! cmake --install "$build" --prefix "$prefix" > "$scratch/install.log" 2>&1; then
  cat "$scratch/install.log" >&2
  fail "cmake --install failed: build every target first"
fi
data=$prefix/share/kestrune

# What the install holds.
for f in bin/kestrune bin/kestrune-scoremaker bin/kestrune-run; do
  [ -x "$prefix/$f" ] || fail "no program $f"
done
for f in Date/Graph/notes.png Date/Sounds/title.ogg editor/Date/back.png editor/music0.ogg \
         editor/Level0.txt editor/config0.txt; do
  [ -f "$data/$f" ] || fail "no data file share/kestrune/$f"
done
songs=$(find "$data/Musics" -mindepth 2 -maxdepth 2 -name Setting.txt | wc -l)
[ "$songs" -ge 1 ] || fail "no demo song under share/kestrune/Musics"
[ ! -e "$data/Setting.txt" ] && [ -z "$(find "$data" -name rankdate.rnk)" ] ||
  fail "the install took a score or settings file of the build folder"
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }'; }
for name in kestrune kestrune-scoremaker; do
  for size in 16 22 24 32 48 64 128 256 512; do
    icon=$prefix/share/icons/hicolor/${size}x${size}/apps/$name.png
    [ -f "$icon" ] || fail "no icon $icon"
    [ "$(png_size "$icon")" = "${size}x${size}" ] || fail "$icon is $(png_size "$icon")"
  done
done
for desktop in "$prefix"/share/applications/*.desktop; do
  exec_name=$(grep '^Exec=' "$desktop" | cut -d= -f2 | cut -d' ' -f1)
  icon_name=$(grep '^Icon=' "$desktop" | cut -d= -f2)
  [ -x "$prefix/bin/$exec_name" ] || fail "$desktop starts $exec_name, which is not installed"
  [ -f "$prefix/share/icons/hicolor/48x48/apps/$icon_name.png" ] || fail "$desktop: no icon $icon_name"
done
[ "$(ls "$prefix"/share/applications/*.desktop | wc -l)" = 2 ] || fail "not two menu entries"
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix"/share/applications/*.desktop || fail "menu entries do not validate"
else
  say "desktop-file-validate is not installed: menu entries not validated"
fi
metainfo=$(ls "$prefix"/share/metainfo/*.metainfo.xml)
if command -v appstreamcli >/dev/null; then
  # Strict: every note fails, but for <developer>, which AppStream before 1.0 (Debian 12's 0.16)
  # does not know yet.
  if ! appstreamcli validate --strict --no-net "$metainfo" > "$scratch/appstream.log" 2>&1; then
    known='unknown-tag developer$'
    appstreamcli --version | grep -q 'version: 0\.' || known='^$'
    if grep -E '^[EWIP]: ' "$scratch/appstream.log" | grep -vE "$known" | grep -q .; then
      cat "$scratch/appstream.log" >&2
      fail "the AppStream file does not validate strictly"
    fi
  fi
else
  say "appstreamcli is not installed: AppStream file not validated"
fi

# Manual pages, the licence and the changes.
for f in man/man6/kestrune.6.gz man/man6/kestrune-scoremaker.6.gz man/man1/kestrune-song.1.gz \
         man/man1/kestrune-run.1.gz doc/kestrune/copyright doc/kestrune/changelog.gz; do
  [ -s "$prefix/share/$f" ] || fail "no share/$f"
done
zcat "$prefix/share/man/man6/kestrune.6.gz" | grep -q '^\.TH KESTRUNE "6"' || fail "kestrune.6 is no page of section 6"

# --help and --version answer without a window.
for program in kestrune kestrune-scoremaker kestrune-run kestrune-song; do
  version=$(LD_PRELOAD=$preload "$prefix/bin/$program" --version) || fail "$program --version failed"
  [[ "$version" =~ ^$program\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$program --version says: $version"
  LD_PRELOAD=$preload "$prefix/bin/$program" --help | head -n 1 | grep -q "^usage: $program" ||
    fail "$program --help shows no usage"
done

# Everything under the prefix, to prove later that nothing there was written.
snapshot() {
  (cd "$prefix" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -print0 | sort -z |
    xargs -0 md5sum)
}
snapshot > "$scratch/prefix.before"

# Runs the installed runner from an empty folder with HOME=$1; the rest are its arguments.
mkdir -p "$scratch/start" "$scratch/shots"
run_installed() {
  local home=$1
  shift
  (cd "$scratch/start" && HOME=$home LD_PRELOAD=$preload "$prefix/bin/kestrune-run" "$@")
}
script() { printf '%s\n' "$@" > "$scratch/script.txt"; echo "$scratch/script.txt"; }
# The title with the volume turned up once, shot as NAME.png once its opening flash has faded.
title_script() { script '5 tap Right' "80 shot $scratch/shots/$1.png"; }

# The installed game's first start: the data folder is made with the demo songs, a volume
# change is written there, and the title is the build's.
home=$scratch/home
mkdir -p "$home"
run_installed "$home" game --frames 82 "$(title_script installed)" \
  > "$scratch/game.out" 2> "$scratch/game.err" || { cat "$scratch/game.err" >&2; fail "the installed game failed"; }
grep -q 'kestrune-run game: 82 frames, stopped: frames' "$scratch/game.out" || fail "the installed game stopped early"
user=$home/.local/share/kestrune
[ -d "$user" ] || fail "no data folder $user"
diff -r "$data/Musics" "$user/Musics" > /dev/null || fail "the demo songs were not copied into $user/Musics"
[ "$(tr -d '\r' < "$user/Setting.txt" | sed -n 2p | cut -f1)" = 65 ] ||
  fail "Setting.txt in $user does not hold the volume set on the title"
[ "$(cd "$home" && find . -mindepth 1 -maxdepth 3 | sort | tr '\n' ' ')" = \
  "./.local ./.local/share ./.local/share/kestrune " ] || fail "the game wrote elsewhere in HOME"
grep -q 'is missing' "$scratch/game.err" && fail "the installed game missed a data file: $(cat "$scratch/game.err")"

work=$scratch/build-game
mkdir -p "$work/Musics"
ln -s "$build/game/Date" "$work/Date"
cp -r "$build"/game/Musics/* "$work/Musics/"
rm -f "$work"/Musics/*/rankdate.rnk
(cd "$scratch/start" && LD_PRELOAD=$preload "$build/tools/kestrune-run" game --dir "$work" --frames 82 \
  "$(title_script build)" > /dev/null 2>&1) || fail "the build's game failed"
cmp -s "$scratch/shots/installed.png" "$scratch/shots/build.png" ||
  fail "the installed title differs from the build's"
say "installed game: data folder made, demo songs copied, Setting.txt written, same title as the build"

# The installed editor as the menu starts it: its folder is made with the demo set.
run_installed "$home" editor --frames 3 "$(script "2 shot $scratch/shots/editor.png")" > /dev/null 2> "$scratch/editor.err" ||
  { cat "$scratch/editor.err" >&2; fail "the installed editor failed"; }
for f in music0.ogg Level0.txt config0.txt; do
  cmp -s "$data/editor/$f" "$home/.local/share/kestrune-scoremaker/$f" || fail "the editor's $f was not copied"
done
grep -q 'is missing' "$scratch/editor.err" && fail "the installed editor missed a data file"
say "installed editor: data folder made with the demo set"

# The installed song tool works in the installed programs' data folders: a new song lands where
# the game looks (beside the demo songs the game's first start would copy) and edit sets up the
# editor's folder.
songhome=$scratch/songhome
mkdir -p "$songhome"
demo_music=$(find "$data/Musics" -name music.ogg | head -n 1)
(cd "$scratch/start" && HOME=$songhome LD_PRELOAD=$preload "$prefix/bin/kestrune-song" new MySong \
  --music "$demo_music" --bpm 120 > "$scratch/song.out" 2>&1) || { cat "$scratch/song.out" >&2; fail "installed kestrune-song new failed"; }
[ -f "$songhome/.local/share/kestrune/Musics/MySong/Setting.txt" ] ||
  fail "kestrune-song new did not write into the game's data folder: $(cat "$scratch/song.out")"
songs_there=$(find "$songhome/.local/share/kestrune/Musics" -mindepth 2 -maxdepth 2 -name Setting.txt | wc -l)
[ "$songs_there" -gt "$songs" ] || fail "the demo songs were not put beside the new song"
(cd "$scratch/start" && HOME=$songhome LD_PRELOAD=$preload "$prefix/bin/kestrune-song" edit MySong 1 \
  > "$scratch/songedit.out" 2>&1) || { cat "$scratch/songedit.out" >&2; fail "installed kestrune-song edit failed"; }
[ -f "$songhome/.local/share/kestrune-scoremaker/config$(head -n 1 "$scratch/songedit.out").txt" ] ||
  fail "kestrune-song edit did not set up the editor's data folder"
say "installed song tool: new writes into the game's data folder, edit into the editor's"

# No home to make the data folder in: a clear line, the game runs from the install and saves
# nothing.
printf 'a file, not a folder' > "$scratch/homefile"
run_installed "$scratch/homefile" game --frames 3 "$(script '1 tap Right')" > "$scratch/nohome.out" 2> "$scratch/nohome.err" ||
  fail "the game without a home failed"
grep -q "kestrune: cannot make the data folder $scratch/homefile/.local/share/kestrune" "$scratch/nohome.err" ||
  fail "no clear line about the data folder: $(cat "$scratch/nohome.err")"
grep -q 'stopped: frames' "$scratch/nohome.out" || fail "the game without a home did not go on"

# A data folder that does not exist: a clear line, status 1, nothing made.
set +e
HOME=$home LD_PRELOAD=$preload "$prefix/bin/kestrune" --data "$scratch/nowhere" > /dev/null 2> "$scratch/nowhere.err"
status=$?
set -e
[ $status = 1 ] || fail "kestrune --data with no such folder ended with $status"
grep -q "kestrune: the data folder $scratch/nowhere does not exist" "$scratch/nowhere.err" ||
  fail "no clear line for a missing --data folder: $(cat "$scratch/nowhere.err")"
[ ! -e "$scratch/nowhere" ] || fail "kestrune --data made the missing folder"

[ -z "$(ls -A "$scratch/start")" ] || fail "something was written where the programs were started"
snapshot > "$scratch/prefix.after"
diff "$scratch/prefix.before" "$scratch/prefix.after" > /dev/null || fail "something was written into the prefix"
say "bad input: no home and a missing --data folder give a clear line; the prefix is untouched"

# An installed picture missing: named once, the game goes on; the user's own copy then serves.
mv "$data/Date/Graph/notes.png" "$scratch/notes.png"
run_installed "$home" game --frames 3 "$(script)" > "$scratch/missing.out" 2> "$scratch/missing.err" ||
  fail "the game with a picture missing failed"
grep -q 'stopped: frames' "$scratch/missing.out" || fail "the game with a picture missing did not go on"
[ "$(grep -c 'Date/Graph/notes.png is missing' "$scratch/missing.err")" = 1 ] ||
  fail "the missing picture is not named once: $(cat "$scratch/missing.err")"
mkdir -p "$user/Date/Graph"
cp "$scratch/notes.png" "$user/Date/Graph/notes.png"
run_installed "$home" game --frames 3 "$(script)" > /dev/null 2> "$scratch/own.err" || fail "the game with the user's picture failed"
grep -q 'is missing' "$scratch/own.err" && fail "the user's own Date/ file was not used"
say "bad input: a missing installed picture is named; the user's own copy serves instead"

# No display at all: one clear line and status 1 (where no GPU could give SDL a screen anyway).
if [ ! -e /dev/dri ]; then
  set +e
  (unset SDL_VIDEODRIVER WAYLAND_DISPLAY; HOME=$home DISPLAY=:65001 LD_PRELOAD=$preload \
    timeout 60 "$prefix/bin/kestrune" > /dev/null 2> "$scratch/nodisplay.err")
  status=$?
  set -e
  [ $status = 1 ] || fail "kestrune without a display ended with $status"
  grep -q 'no display' "$scratch/nodisplay.err" || fail "no clear line without a display"
  say "no display: one clear line, status 1"
fi
# The games layout: installed into /usr (under a DESTDIR, as the package is made), the programs
# lie in games/, the data in share/games/kestrune and the runner wholly in libexec/kestrune; the
# installed programs find their data there.
root=$scratch/root
if ! DESTDIR=$root cmake --install "$build" --prefix /usr > "$scratch/install-games.log" 2>&1; then
  cat "$scratch/install-games.log" >&2
  fail "cmake --install into /usr failed"
fi
usr=$root/usr
for f in games/kestrune games/kestrune-scoremaker games/kestrune-song libexec/kestrune/kestrune-run \
         libexec/kestrune/kestrune-run-game libexec/kestrune/kestrune-run-editor; do
  [ -x "$usr/$f" ] || fail "the games layout has no program $f"
done
[ ! -e "$usr/bin" ] || fail "the games layout put programs on the PATH's bin/: $(ls "$usr/bin")"
[ ! -e "$usr/share/kestrune" ] || fail "the games layout put data in share/kestrune"
for f in Date/Graph/notes.png Date/icon.png editor/Date/icon.png editor/music0.ogg; do
  [ -f "$usr/share/games/kestrune/$f" ] || fail "the games layout has no share/games/kestrune/$f"
done
for desktop in "$usr"/share/applications/*.desktop; do
  exec_name=$(grep '^Exec=' "$desktop" | cut -d= -f2 | cut -d' ' -f1)
  [ -x "$usr/games/$exec_name" ] || fail "$desktop starts $exec_name, which is not in games/"
  class=$(grep '^StartupWMClass=' "$desktop" | cut -d= -f2)
  [ "$class.desktop" = "$(basename "$desktop")" ] || fail "$desktop: its window class is $class"
done
home=$scratch/home-games
mkdir -p "$home"
(cd "$scratch/start" && HOME=$home LD_PRELOAD=$preload "$usr/libexec/kestrune/kestrune-run" game \
  --frames 82 "$(title_script games)") > "$scratch/games.out" 2> "$scratch/games.err" ||
  { cat "$scratch/games.err" >&2; fail "the game of the games layout failed"; }
grep -q 'is missing' "$scratch/games.err" && fail "the games layout's game missed a data file: $(cat "$scratch/games.err")"
cmp -s "$scratch/shots/games.png" "$scratch/shots/build.png" ||
  fail "the games layout's title differs from the build's"
(cd "$scratch/start" && HOME=$home LD_PRELOAD=$preload "$usr/libexec/kestrune/kestrune-run" editor \
  --frames 3 "$(script)") > /dev/null 2> "$scratch/games-editor.err" ||
  { cat "$scratch/games-editor.err" >&2; fail "the editor of the games layout failed"; }
grep -q 'is missing' "$scratch/games-editor.err" && fail "the games layout's editor missed a data file"
diff -r "$usr/share/games/kestrune/Musics" "$home/.local/share/kestrune/Musics" > /dev/null ||
  fail "the games layout's demo songs were not copied"
say "games layout: programs in games/, data in share/games/kestrune, the runner in libexec only"

# The game's log: what standard error says, kept for the last five runs.
log=$home/.local/state/kestrune/kestrune.log
for run in 1 2 3 4 5 6; do
  set +e
  HOME=$home LD_PRELOAD=$preload "$usr/games/kestrune" --data "$scratch/nowhere$run" > /dev/null 2> "$scratch/log-run.err"
  set -e
done
[ -f "$log" ] || fail "no log $log"
[ "$(grep -c '^--- kestrune ' "$log")" = 5 ] || fail "the log does not hold five runs: $(cat "$log")"
last=$(awk '/^--- kestrune /{ text = "" ; next } { text = text $0 "\n" } END { printf "%s", text }' "$log")
[ "$last" = "$(cat "$scratch/log-run.err")" ] || fail "the log's last run differs from standard error: $last"
grep -q "nowhere6 does not exist" "$scratch/log-run.err" || fail "no line for the missing folder"
grep -q "nowhere1 " "$log" && fail "the log kept its oldest run"
say "log: the last five runs, each with the lines of standard error"
say "passed"
