#!/bin/bash
# End to end under Wine: the Windows programs do the whole job on a sample
# installation, exactly as the Linux programs do on a copy of it.
#
#   bash tests/e2e/wine-e2e.sh [--screenshots DIR]
#   bash tests/e2e/wine-e2e.sh --time-converter SAMPLE
#
# Needs both builds: build/native (theatre-sample, zrv-iraq, quintrel) and
# build/win32 (ZRV_Iraq.exe, Quintrel.exe, skunkcmp.dll, dialog_driver.exe).
# packages.sh first makes and checks both packages; the Windows programs run
# from the unpacked ZIP, in C:\Zorvane\ZRV_Iraq-<version>\ of the prefix. The
# prefix is made from the sample (its system.reg imported into Wine's own
# registry, its drive_c copied in); ZRV_Iraq.exe runs on a virtual display
# and its dialog is worked through the real windows: Install, the closing
# message box, OK. The JF18 folder must then equal, byte for byte, the one
# that zrv-iraq leaves in a copy of the sample. Then Quintrel.exe selects
# "iraq", then "ncape", each time against quintrel on the copy.
# The work goes to build/e2e/ (kept for a look afterwards); the pictures of
# both dialogs go to build/e2e/ and, with --screenshots, to DIR as well.
# With --time-converter, Wine's prefix is made the same way from the sample
# prefix SAMPLE (theatre-sample's output), ZRV_Iraq.exe converts once to warm
# Wine and then five times more, each on the sample again, and the only line
# on stdout is the median of the wall seconds from the Install click to the
# closing message (the bench's Wine figure); the work goes to build/e2e-time/.
set -u
here=$(cd "$(dirname "$0")" && pwd)
source_dir=$(cd "$here/../.." && pwd)
native="$source_dir/build/native/bin"
win32="$source_dir/build/win32/bin"
work="$source_dir/build/e2e"
shots=""
timing=""
if [ "${1:-}" = "--screenshots" ]; then
  shots=$(mkdir -p "${2:?--screenshots needs a folder}" && cd "$2" && pwd)
elif [ "${1:-}" = "--time-converter" ]; then
  timing=$(cd "${2:?--time-converter needs a sample prefix}" && pwd) || exit 1
  work="$source_dir/build/e2e-time"
fi
sample="${timing:-$work/sample}"

converter_title="ZRV_Iraq"
swapper_title="JF18 Theatre Swapper v2.00"
f18_key="HKLM\\Software\\Jane's Combat Simulations\\F18"

export WINEPREFIX="$work/wine"
export WINEARCH=win32
export WINEDEBUG=-all
# No Mono or Gecko offers, and no crash dialog that would wait on the screen.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
quiet() { "$@" </dev/null >/dev/null 2>&1; }

if [ -z "${ZRV_E2E_DISPLAY:-}" ]; then
  for f in "$native/theatre-sample" "$native/zrv-iraq" "$native/quintrel" "$win32/ZRV_Iraq.exe" \
           "$win32/Quintrel.exe" "$win32/skunkcmp.dll" "$win32/dialog_driver.exe" "$win32/not_skunkcmp.dll"; do
    if [ ! -f "$f" ]; then
      echo "wine-e2e: $f is missing: build the native and win32 presets first" >&2
      exit 1
    fi
  done
  # A server left from an earlier run would keep the old prefix's files open.
  if [ -d "$WINEPREFIX" ]; then quiet wineserver -k; quiet wineserver -w; fi
  rm -rf "$work"
  # The Windows programs run as players get them: from the unpacked ZIP.
  bash "$here/packages.sh" "$work/packages" >&2 || exit 1
  # One display for everything: wineboot's desktop process serves the windows
  # of every later program. The screen is large enough for the converter.
  exec xvfb-run -a -s "-screen 0 1024x768x24" env ZRV_E2E_DISPLAY=1 bash "$0" "$@"
fi

start=$(date +%s)
failures=0
fail() { echo "wine-e2e: FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "wine-e2e: ok: $*" >&2; }
die() { echo "wine-e2e: $*" >&2; exit 1; }

stop_wine() {
  quiet wineserver -k
  quiet wineserver -w
}
trap stop_wine EXIT

# Wine's processes keep inherited pipes open: every Wine program writes to a
# file, never to a pipe, and its status is read from `wait`.
run_wine() {  # run_wine OUTFILE PROGRAM ARGS...
  local out=$1
  shift
  wine "$@" </dev/null >"$out" 2>&1
}
driver() {  # driver OUTFILE COMMANDS...: works the dialogs, fails the run on error
  local out=$1
  shift
  if ! run_wine "$out" "$win32/dialog_driver.exe" --timeout 120 "$@"; then
    tr -d '\r' <"$out" >&2
    die "the dialog could not be worked: $*"
  fi
  tr -d '\r' <"$out" >"$out.txt"
}

# The registry values of JF18's key in a prefix's system.reg, as "name=value"
# lines in UTF-8 with Wine's escapes undone (\\, \", \x and one to four hex
# digits of a UTF-16 code unit), sorted by name.
native_f18_values() {
  awk -v key="[Software\\\\\\\\Jane's Combat Simulations\\\\\\\\F18]" '
    /^\[/ { inkey = (index($0, key) == 1) ; next }
    inkey && /^"/ {
      line = $0
      sub(/^"/, "", line); name = line; sub(/".*/, "", name)
      value = line; sub(/^[^"]*"="/, "", value); sub(/"$/, "", value)
      print name "=" value
    }' "$1" | perl -CO -pe 's/\\(?:x([0-9a-fA-F]{1,4})|(.))/defined $1 ? chr(hex $1) : $2/ge' | sort
}
# The same from Wine's live registry, through `wine reg query`.
# Wine's locale is the process's (LC_ALL); reg writes a file in its console
# code page (437 for English, 866 for Russian).
wine_locale=""
oem_cp=CP437
wine_f18_values() {
  env ${wine_locale:+LC_ALL=$wine_locale} wine reg query "$f18_key" </dev/null >"$work/reg-query.out" 2>&1 ||
    return 1
  tr -d '\r' <"$work/reg-query.out" | iconv -f "$oem_cp" -t UTF-8 |
    awk '$2 == "REG_SZ" { name = $1; value = $0; sub(/^ *[^ ]+ +REG_SZ +/, "", value); print name "=" value }' |
    sort
}

same_tree() {  # same_tree WHAT: JF18 in Wine's prefix as in the native copy
  if diff -r "$work/native/drive_c/Games/JF18" "$WINEPREFIX/drive_c/Games/JF18" >"$work/diff.txt" 2>&1; then
    pass "$1: JF18's files are the same, byte for byte"
  else
    fail "$1: JF18's files differ:"
    head -20 "$work/diff.txt" >&2
  fi
}

screenshot() {  # screenshot NAME RECTFILE: the dialog's part of the screen
  local rect
  rect=$(grep '^rect ' "$2" | head -1)
  set -- "$1" $rect
  local name=$1 x=$3 y=$4 w=$5 h=$6
  if import -window root -crop "${w}x${h}+${x}+${y}" +repage "$work/$name.png" 2>"$work/import.err"; then
    [ -n "$shots" ] && cp "$work/$name.png" "$shots/$name.png"
    pass "picture of the dialog: $work/$name.png (${w}x${h})"
  else
    fail "no picture of $name: $(cat "$work/import.err")"
  fi
}

wait_program() {  # wait_program PID NAME OUTFILE: the program has ended well
  local status=0
  wait "$1" || status=$?
  if [ "$status" -eq 0 ]; then pass "$2 ended with status 0"; else fail "$2 ended with status $status"; fi
  if [ -s "$3" ]; then echo "wine-e2e: $2 printed:" >&2; tr -d '\r' <"$3" >&2; fi
}

# --- the sample, and its native twin ----------------------------------------
if [ -z "$timing" ]; then
  "$native/theatre-sample" --seed 1 --quiet --data "$work/iraq-data" "$sample" || die "theatre-sample failed"
  # JF18's own models under three more of the 49 names JF15's objects come
  # with (the sample has "ruin.pcx"): the converter keeps them, the undo puts
  # them back.
  for name in kbuild1b.3dg roof.pcx cargob.3dg; do
    printf "JF18's own %s" "$name" >"$sample/drive_c/Games/JF18/ncape/objects/$name"
  done
  cp -a "$sample" "$work/native"
fi

# --- Wine's prefix made from the sample -------------------------------------
quiet wineserver -p
quiet wine wineboot -i || die "wineboot failed"
# Wine draws the frames itself (there is no window manager), so the pictures
# show the captions.
quiet wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f
# The sample's keys, as a .reg file for regedit: its system.reg already holds
# the values in regedit's escaping; only the key lines change.
{
  printf 'REGEDIT4\r\n\r\n'
  awk '
    /^\[/ { key = $0; sub(/\] [0-9]+$/, "", key); sub(/^\[/, "", key); gsub(/\\\\/, "\\", key)
            printf "\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n", key; next }
    /^("|@=)/ { printf "%s\r\n", $0 }' "$sample/system.reg"
} >"$work/sample.reg"
run_wine "$work/regedit.out" regedit /S "$(winepath -w "$work/sample.reg")" || die "regedit could not import the sample's keys"
cp -a "$sample/drive_c/." "$WINEPREFIX/drive_c/"
mkdir -p "$WINEPREFIX/drive_c/Zorvane"
cp -a "$work/packages/windows/." "$WINEPREFIX/drive_c/Zorvane/"
# The ZIP's one folder, as a player unpacks it.
folder=$(cd "$work/packages/windows" && ls -d ZRV_Iraq-* | head -1)
[ -n "$folder" ] || die "the unpacked ZIP has no ZRV_Iraq-<version> folder"
programs="C:\\Zorvane\\$folder"
if [ "$(wine_f18_values)" = "$(native_f18_values "$sample/system.reg")" ]; then
  pass "Wine's registry holds the sample's JF18 values"
else
  die "the sample's JF18 values did not reach Wine's registry"
fi

# --- the converter, timed -----------------------------------------------------
# Warm Wine: one conversion first, then ZRV_TIMED_RUNS (5) timed ones, each on
# the sample's games and registry values again; the median.
if [ -n "$timing" ]; then
  runs=${ZRV_TIMED_RUNS:-5}
  : >"$work/elapsed.txt"
  for run in $(seq 0 "$runs"); do
    if [ "$run" -gt 0 ]; then
      rm -rf "$WINEPREFIX/drive_c/Games"
      cp -a "$sample/drive_c/Games" "$WINEPREFIX/drive_c/Games"
      run_wine "$work/regedit.out" regedit /S "$(winepath -w "$work/sample.reg")" ||
        die "regedit could not import the sample's keys"
      sync  # the copy's writeback not in the time
    fi
    wine "$programs\\ZRV_Iraq.exe" </dev/null >"$work/ZRV_Iraq.out" 2>&1 &
    converter=$!
    driver "$work/converter-timed" window "$converter_title" enabled 1000 1 click 1000 message elapsed
    driver "$work/converter-close" window "$converter_title" click 1 gone
    wait "$converter" || die "ZRV_Iraq.exe ended with an error"
    grep -qx 'message: Please run the Quintrel to complete the update' "$work/converter-timed.txt" ||
      die "the converter did not finish: $(cat "$work/converter-timed.txt")"
    if [ "$run" -gt 0 ]; then sed -n 's/^elapsed //p' "$work/converter-timed.txt" >>"$work/elapsed.txt"; fi
  done
  sort -n "$work/elapsed.txt" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
  exit 0
fi

# --- the swapper before the converter: refused, with nothing changed --------
# The Linux program names its own commands, and the host folder beside the
# Windows one, on a line of its own.
refused="JF18's theatre was not changed:
C:\\Games\\JF18\\iraq\\ ($work/native/drive_c/Games/JF18/iraq/)
does not exist. Run zrv-iraq first."
status=0
"$native/quintrel" --prefix "$work/native" iraq 2>"$work/quintrel-early.err" || status=$?
if [ "$status" -eq 1 ] && [ "$(cat "$work/quintrel-early.err")" = "$refused" ]; then
  pass "quintrel iraq before the converter: refused (status 1)"
else
  fail "quintrel iraq before the converter: status $status, $(cat "$work/quintrel-early.err")"
fi
values_before=$(wine_f18_values)
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-early.out" 2>&1 &
swapper=$!
driver "$work/swapper-early" window "$swapper_title" select 1001 iraq enabled 1 1 click 1
driver "$work/swapper-early-message" window "$swapper_title" message gone
# The Windows program names its own, and the path stands on a line of its own.
win_refused="JF18's theatre was not changed:
C:\\Games\\JF18\\iraq\\
does not exist. Run ZRV_Iraq first."
if case "$(cat "$work/swapper-early-message.txt")" in *"message: $win_refused"*) true ;; *) false ;; esac; then
  pass "Quintrel.exe before the converter: the message box says to run ZRV_Iraq first"
else
  fail "Quintrel.exe before the converter: $(cat "$work/swapper-early-message.txt")"
fi
wait_program "$swapper" "Quintrel.exe (before the converter)" "$work/Quintrel-early.out"
[ "$(wine_f18_values)" = "$values_before" ] && pass "the refused switch left JF18's values" ||
  fail "the refused switch changed JF18's values: $(wine_f18_values)"
same_tree "after the refused switch"

# --- the converter without our skunkcmp.dll beside it -----------------------
# Copied out of its folder alone, or beside another library of that name (the
# test's not_skunkcmp.dll, without CCat): an error box says so before
# anything starts, the program ends with status 1, and JF18 is untouched.
library_message="ZRV_Iraq cannot start: the skunkcmp.dll that came with it is missing or is not the right one. Keep the skunkcmp.dll from ZRV_Iraq's ZIP beside ZRV_Iraq.exe (JF18's own library of that name does not do). Nothing was changed."
for beside in none not_skunkcmp.dll; do
  alone="$WINEPREFIX/drive_c/Zorvane/alone"
  rm -rf "$alone" && mkdir -p "$alone"
  cp "$WINEPREFIX/drive_c/Zorvane/$folder/ZRV_Iraq.exe" "$alone/"
  [ "$beside" = none ] || cp "$win32/$beside" "$alone/skunkcmp.dll"
  wine 'C:\Zorvane\alone\ZRV_Iraq.exe' </dev/null >"$work/alone-$beside.out" 2>&1 &
  converter=$!
  driver "$work/alone-$beside" window "$converter_title" text click 1 gone
  status=0
  wait "$converter" || status=$?
  if [ "$status" -eq 1 ] && grep -qxF "text: $library_message" "$work/alone-$beside.txt"; then
    pass "ZRV_Iraq.exe beside skunkcmp.dll '$beside': the error box, then status 1"
  else
    fail "ZRV_Iraq.exe beside skunkcmp.dll '$beside': status $status, $(cat "$work/alone-$beside.txt")"
  fi
  rm -rf "$alone"
done
same_tree "after the converter started without its library"

# --- one run at a time: a host lock on JF18's lock file keeps Quintrel.exe out -
# Wine takes LockFileEx as a host fcntl lock, the one the Linux programs take.
# The file is made if missing: a swap refused before its lock makes none.
lockfile="$WINEPREFIX/drive_c/Games/JF18/Zorvane.lock"
perl -e 'use Fcntl; open(my $f, "+>>", $ARGV[0]) or die "open: $!";
         my $lock = pack("ssx4qqix4", F_WRLCK, 0, 0, 1, 0);
         fcntl($f, F_SETLK, $lock) or die "lock: $!";
         print "held\n"; $| = 1; sleep 15;' "$lockfile" >"$work/holder.out" 2>&1 &
holder=$!
for _ in $(seq 50); do grep -q held "$work/holder.out" && break; sleep 0.1; done
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-locked.out" 2>&1 &
swapper=$!
driver "$work/swapper-locked" window "$swapper_title" select 1001 ncape enabled 1 1 click 1
driver "$work/swapper-locked-message" window "$swapper_title" message gone
# The folder on a line of its own, as in every box that names a path.
busy="Another run of ZRV_Iraq or Quintrel is changing
C:\\Games\\JF18\\
Nothing was changed. Try again when it has finished."
if case "$(cat "$work/swapper-locked-message.txt")" in *"message: $busy"*) true ;; *) false ;; esac; then
  pass "Quintrel.exe waits for the Linux programs' lock, then says another run is in progress"
else
  fail "Quintrel.exe under a host lock: $(cat "$work/swapper-locked-message.txt" "$work/holder.out")"
fi
wait_program "$swapper" "Quintrel.exe (locked out)" "$work/Quintrel-locked.out"
kill "$holder" 2>/dev/null; wait "$holder" 2>/dev/null
[ "$(wine_f18_values)" = "$values_before" ] && pass "the locked-out switch left JF18's values" ||
  fail "the locked-out switch changed JF18's values: $(wine_f18_values)"

# --- the converter -----------------------------------------------------------
"$native/zrv-iraq" --prefix "$work/native" >"$work/zrv-iraq.log" 2>"$work/zrv-iraq.err" || fail "zrv-iraq failed"
grep -qxF "  '$work/native/drive_c/Games/JF18/iraq/'" "$work/zrv-iraq.err" &&
  grep -qxF "  quintrel --prefix '$work/native' iraq" "$work/zrv-iraq.err" &&
  pass "zrv-iraq ends with the data files' host folder and the next command" ||
  fail "zrv-iraq's closing text: $(cat "$work/zrv-iraq.err")"

converter_start=$(date +%s)
wine "$programs\\ZRV_Iraq.exe" </dev/null >"$work/ZRV_Iraq.out" 2>&1 &
converter=$!
driver "$work/converter-ready" window "$converter_title" enabled 1 0 enabled 2 1 enabled 1000 1 click 1000
# The closing message asks for the swapper: while it is open, ZRV_Iraq.exe
# holds JF18 no more, and Quintrel.exe started as it asks (here to "ncape",
# the active theatre, which changes no byte) goes through without a box.
driver "$work/converter-box" window "$converter_title" box
status=0
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-during-box.out" 2>&1 &
swapper=$!
run_wine "$work/swapper-during-box-ok" "$win32/dialog_driver.exe" --timeout 15 \
  window "$swapper_title" select 1001 ncape enabled 1 1 click 1 gone || status=$?
if [ "$status" -eq 0 ]; then
  pass "Quintrel.exe started while the converter's closing message is open goes through"
else
  fail "Quintrel.exe while the converter's closing message is open: $(tr -d '\r' <"$work/swapper-during-box-ok")"
  run_wine "$work/swapper-during-box-close" "$win32/dialog_driver.exe" --timeout 15 \
    window "$swapper_title" message gone
fi
wait_program "$swapper" "Quintrel.exe (during the converter's closing message)" "$work/Quintrel-during-box.out"
driver "$work/converter-message" window "$converter_title" message
grep -qx 'message: Please run the Quintrel to complete the update' "$work/converter-message.txt" &&
  pass "the converter's closing message" || fail "the converter's message: $(cat "$work/converter-message.txt")"
driver "$work/converter-done" window "$converter_title" enabled 1 1 enabled 2 0 enabled 1000 0 list 1014 sleep 300 rect
grep -v '^rect ' "$work/converter-done.txt" >"$work/ZRV_Iraq.log"
if cmp -s "$work/ZRV_Iraq.log" "$work/zrv-iraq.log"; then
  pass "the dialog's log reads as zrv-iraq's ($(wc -l <"$work/ZRV_Iraq.log") lines)"
else
  fail "the dialog's log differs from zrv-iraq's:"
  diff "$work/zrv-iraq.log" "$work/ZRV_Iraq.log" | head -20 >&2
fi
screenshot converter-dialog "$work/converter-done.txt"
driver "$work/converter-close" window "$converter_title" click 1 gone
wait_program "$converter" ZRV_Iraq.exe "$work/ZRV_Iraq.out"
echo "wine-e2e: the converter took $(($(date +%s) - converter_start)) s under Wine" >&2
same_tree "after the converter"
if diff -r "$work/sample/drive_c/Games/JF15" "$WINEPREFIX/drive_c/Games/JF15" >/dev/null; then
  pass "JF15 is untouched"
else
  fail "JF15 was changed"
fi

# A second conversion over the first, in both: the backup keeps JF18's own
# files, never the first run's copies.
"$native/zrv-iraq" --prefix "$work/native" >"$work/zrv-iraq-again.log" 2>&1 || fail "zrv-iraq failed the second time"
wine "$programs\\ZRV_Iraq.exe" </dev/null >"$work/ZRV_Iraq-again.out" 2>&1 &
converter=$!
driver "$work/converter-again" window "$converter_title" click 1000 message click 1 gone
wait_program "$converter" "ZRV_Iraq.exe (again)" "$work/ZRV_Iraq-again.out"
same_tree "after a second conversion"
kept=yes
for name in kbuild1b.3dg roof.pcx cargob.3dg ruin.pcx; do
  cmp -s "$work/sample/drive_c/Games/JF18/ncape/objects/$name" "$WINEPREFIX/drive_c/Games/JF18/iraq/backup/$name" || kept=no
done
[ "$kept" = yes ] && pass "iraq\\backup\\ holds JF18's own four files" || fail "iraq\\backup\\ does not hold JF18's own files"

# --- the swapper before the data files are placed: asked first -------------
# quintrel refuses (status 1) and changes nothing; with --without-data-files
# it switches. Quintrel.exe asks in a box with Yes and No, No the default
# (its warning icon is read in-process by the swapper's dialog test), with
# the run lock free while it waits; No changes nothing, Yes switches and a box
# names the files JF18 kept.
nodata_question="The theatre iraq lacks its data files fence.dat, ncapelab.dat and sdefmape.bmp, which go into
C:\\Games\\JF18\\iraq\\
(placed there by hand: the converter does not make them). Switched without them, JF18 would keep ncape's copies in
C:\\Games\\JF18\\data\\
Switch to iraq anyway?"
nodata_note="JF18's theatre is now iraq, but fence.dat, ncapelab.dat and sdefmape.bmp were not switched: missing from
C:\\Games\\JF18\\iraq\\
JF18 keeps ncape's copies in
C:\\Games\\JF18\\data\\
Place them into the theatre's folder by hand, then switch to iraq again."
status=0
"$native/quintrel" --prefix "$work/native" iraq 2>"$work/quintrel-nodata.err" || status=$?
[ "$status" -eq 1 ] && grep -q "lacks its data files" "$work/quintrel-nodata.err" &&
  pass "quintrel iraq without the data files: refused (status 1)" ||
  fail "quintrel iraq without the data files: status $status, $(cat "$work/quintrel-nodata.err")"
values_before=$(wine_f18_values)
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-nodata-no.out" 2>&1 &
swapper=$!
driver "$work/swapper-nodata-ask" window "$swapper_title" select 1001 iraq click 1 flags
grep -qx 'flags: yes \[no\]' "$work/swapper-nodata-ask.txt" &&
  pass "Quintrel.exe without the data files: a box with Yes and No, No the default" ||
  fail "Quintrel.exe without the data files: $(cat "$work/swapper-nodata-ask.txt")"
perl -e 'use Fcntl; open(my $f, "+>>", $ARGV[0]) or die "open: $!";
         my $lock = pack("ssx4qqix4", F_WRLCK, 0, 0, 1, 0);
         print fcntl($f, F_SETLK, $lock) ? "free\n" : "held\n";' \
  "$WINEPREFIX/drive_c/Games/JF18/Zorvane.lock" >"$work/nodata-lock.out" 2>&1
grep -qx free "$work/nodata-lock.out" && pass "another program takes the run lock while the question is open" ||
  fail "the run lock while the question is open: $(cat "$work/nodata-lock.out")"
driver "$work/swapper-nodata-no" window "$swapper_title" answer 7 gone
case "$(cat "$work/swapper-nodata-no.txt")" in *"answer: $nodata_question"*) true ;; *) false ;; esac &&
  pass "the question names each missing file and both folders" ||
  fail "the question reads: $(cat "$work/swapper-nodata-no.txt")"
wait_program "$swapper" "Quintrel.exe (no data files, No)" "$work/Quintrel-nodata-no.out"
[ "$(wine_f18_values)" = "$values_before" ] && pass "No left JF18's values" ||
  fail "No changed JF18's values: $(wine_f18_values)"
same_tree "after No"
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-nodata-yes.out" 2>&1 &
swapper=$!
driver "$work/swapper-nodata-yes" window "$swapper_title" select 1001 iraq click 1 answer 6 message gone
wait_program "$swapper" "Quintrel.exe (no data files, Yes)" "$work/Quintrel-nodata-yes.out"
case "$(cat "$work/swapper-nodata-yes.txt")" in *"message: $nodata_note"*) true ;; *) false ;; esac &&
  pass "Yes switches, and a box names the files JF18 kept" ||
  fail "after Yes: $(cat "$work/swapper-nodata-yes.txt")"
"$native/quintrel" --prefix "$work/native" --without-data-files iraq 2>"$work/quintrel-nodata-yes.err" ||
  fail "quintrel --without-data-files iraq: $(cat "$work/quintrel-nodata-yes.err")"
[ "$(wine_f18_values)" = "$(native_f18_values "$work/native/system.reg")" ] &&
  pass "Quintrel.exe's Yes and quintrel --without-data-files write the same values" ||
  fail "after Yes JF18's values are $(wine_f18_values)"
same_tree "after Yes"
# Back to ncape in both, as before.
"$native/quintrel" --prefix "$work/native" ncape 2>"$work/quintrel-nodata-back.err" ||
  fail "quintrel ncape: $(cat "$work/quintrel-nodata-back.err")"
wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-nodata-back.out" 2>&1 &
swapper=$!
driver "$work/swapper-nodata-back" window "$swapper_title" select 1001 ncape click 1 gone
wait_program "$swapper" "Quintrel.exe (back to ncape)" "$work/Quintrel-nodata-back.out"
same_tree "back to ncape"

# The three data files reach the converted theatre by hand, in both.
for prefix in "$work/native" "$WINEPREFIX"; do
  cp "$work/iraq-data/fence.dat" "$work/iraq-data/ncapelab.dat" "$work/iraq-data/sdefmape.bmp" \
     "$prefix/drive_c/Games/JF18/iraq/"
done

# --- the swapper, to "iraq" and back to "ncape" ------------------------------
swap() {  # swap THEATRE WORLDPATH MISSION
  local theatre=$1
  "$native/quintrel" --prefix "$work/native" "$theatre" 2>"$work/quintrel-$theatre.err" ||
    fail "quintrel $theatre failed: $(cat "$work/quintrel-$theatre.err")"

  wine "$programs\\Quintrel.exe" </dev/null >"$work/Quintrel-$theatre.out" 2>&1 &
  local swapper=$!
  driver "$work/swapper-$theatre" window "$swapper_title" list 1001 enabled 1 0 \
    select 1001 "$theatre" enabled 1 1 sleep 300 rect
  if [ "$(grep -v '^rect ' "$work/swapper-$theatre.txt" | tr '\n' ' ')" = "iraq ncape " ]; then
    pass "the swapper lists iraq, ncape"
  else
    fail "the swapper lists: $(grep -v '^rect ' "$work/swapper-$theatre.txt" | tr '\n' ' ')"
  fi
  [ "$theatre" = iraq ] && screenshot swapper-dialog "$work/swapper-$theatre.txt"
  driver "$work/swapper-$theatre-ok" window "$swapper_title" click 1 gone
  wait_program "$swapper" "Quintrel.exe ($theatre)" "$work/Quintrel-$theatre.out"

  local expected
  expected=$(printf '%s\n' "WorldPath=$2" "terrain=$2" "WorldName=$theatre" "mission=$3" | sort)
  local values
  values=$(wine_f18_values)
  if [ "$values" = "$expected" ] && [ "$values" = "$(native_f18_values "$work/native/system.reg")" ]; then
    pass "$theatre: wine reg query shows the four values, as quintrel wrote them"
  else
    fail "$theatre: JF18's values are"$'\n'"$values"$'\n'"expected"$'\n'"$expected"
  fi
  same_tree "$theatre"
}

# --- the undo: "Undo the conversion..." in ZRV_Iraq.exe's window menu ---------
undo() {  # undo NAME STATUS [AFTER-KILL]: zrv-iraq --uninstall, and the menu entry confirmed
  "$native/zrv-iraq" --prefix "$work/native" --uninstall >"$work/uninstall-$1.log" 2>"$work/uninstall-$1.err"
  local status=$?
  [ "$status" -eq "$2" ] && pass "zrv-iraq --uninstall ($1) ended with status $2" ||
    fail "zrv-iraq --uninstall ($1) ended with status $status: $(cat "$work/uninstall-$1.err")"
  wine "$programs\\ZRV_Iraq.exe" </dev/null >"$work/ZRV_Iraq-undo-$1.out" 2>&1 &
  local converter=$!
  driver "$work/undo-$1" window "$converter_title" syscommand 32 message message list 1014 click 2 gone
  wait_program "$converter" "ZRV_Iraq.exe (undo, $1)" "$work/ZRV_Iraq-undo-$1.out"
  grep -q '^message: Give JF18 back as it was before the first conversion?' "$work/undo-$1.txt" &&
    pass "the undo asks first ($1)" || fail "the undo's question: $(head -1 "$work/undo-$1.txt")"
  # The closing message as zrv-iraq shows it (the question's text has three
  # lines), and the log line for line, unless a killed undo did part of it.
  # zrv-iraq names its Linux commands and each path's host path besides, in
  # its message and its log: without them both are the box's and the list's,
  # word for word.
  # A message with a path on a line of its own spans as many lines.
  local linux_message lines
  linux_message=$(sed -e "s| ($work/native/drive_c/[^)]*)||g" \
    -e "s|run 'quintrel ncape' first|run Quintrel and choose ncape first|" "$work/uninstall-$1.err")
  lines=$(printf '%s\n' "$linux_message" | wc -l)
  if [ "$(sed -n "4,$((3 + lines))p" "$work/undo-$1.txt" | sed '1s/^message: //')" = "$linux_message" ] &&
     { [ -n "${3:-}" ] || [ "$(sed -n "$((4 + lines)),\$p" "$work/undo-$1.txt")" = \
         "$(sed -e "s| ($work/native/drive_c/[^)]*)||g" "$work/uninstall-$1.log")" ]; }; then
    pass "the undo's log and message read as zrv-iraq's ($1)"
  else
    fail "the undo ($1) differs from zrv-iraq's:"$'\n'"$(cat "$work/undo-$1.txt")"
  fi
}

swap iraq 'C:\Games\JF18\iraq\' 'C:\Games\JF18\iraqMission\'
undo refused 1
grep -qx 'message: The converted theatre "iraq" is JF18'"'"'s active theatre: run Quintrel and choose ncape first. Nothing was changed.' \
  "$work/undo-refused.txt" && pass "the undo is refused while iraq is active" ||
  fail "the refused undo says: $(cat "$work/undo-refused.txt")"
same_tree "after the refused undo"
swap ncape 'C:\Games\JF18\ncape\' 'C:\Games\JF18\Mission\'
restored=yes
for f in data/fence.dat data/ncapelab.dat data/sdefmape.bmp wrapper.dll; do
  if ! cmp -s "$work/sample/drive_c/Games/JF18/$f" "$WINEPREFIX/drive_c/Games/JF18/$f"; then
    fail "ncape did not restore $f"
    restored=no
  fi
done
[ "$restored" = yes ] && pass "ncape restored the data files and wrapper.dll as the sample had them"

# A stopped undo first: one of JF18's files cannot be put back (a folder in
# its place, as a file JF18 holds open would be on Windows). Everything not
# yet back stays in the backup, and the next undo finishes.
for prefix in "$work/native" "$WINEPREFIX"; do
  rm "$prefix/drive_c/Games/JF18/ncape/objects/roof.pcx"
  mkdir "$prefix/drive_c/Games/JF18/ncape/objects/roof.pcx"
done
undo stopped 1
# The path on a line of its own, and advice for the folder in the way.
stopped="message: The undo stopped:
C:\\Games\\JF18\\ncape\\objects\\roof.pcx
could not be restored: Is a directory. Nothing of JF18's own is lost, and the record in the backup still names what is left: move the folder in its place out of the way, then run the undo again."
case "$(cat "$work/undo-stopped.txt")" in *"$stopped"*) true ;; *) false ;; esac &&
  pass "the undo stops at a file it cannot put back" ||
  fail "the stopped undo says: $(cat "$work/undo-stopped.txt")"
same_tree "after the stopped undo"
cmp -s "$work/sample/drive_c/Games/JF18/ncape/objects/roof.pcx" "$WINEPREFIX/drive_c/Games/JF18/iraq/backup/roof.pcx" &&
  pass "the stopped undo keeps roof.pcx in iraq\\backup\\" || fail "the stopped undo lost roof.pcx"
for prefix in "$work/native" "$WINEPREFIX"; do rmdir "$prefix/drive_c/Games/JF18/ncape/objects/roof.pcx"; done

# Then one killed on its way in Wine: once the first file the conversion added
# is gone, the process is killed (as by the task manager or a power cut).
# Whatever it had done, JF18's own files are in their place or in the backup.
wine "$programs\\ZRV_Iraq.exe" </dev/null >"$work/ZRV_Iraq-undo-killed.out" 2>&1 &
converter=$!
added="$WINEPREFIX/drive_c/Games/JF18/ncape/objects/bukbld1b.3dg"
( while [ -e "$added" ] && kill -0 "$converter" 2>/dev/null; do :; done; kill -9 "$converter" 2>/dev/null ) &
watcher=$!
driver "$work/undo-killed" window "$converter_title" syscommand 32 message
wait "$watcher"
wait "$converter" 2>/dev/null
kept=yes
for name in kbuild1b.3dg roof.pcx cargob.3dg ruin.pcx; do
  cmp -s "$work/sample/drive_c/Games/JF18/ncape/objects/$name" "$WINEPREFIX/drive_c/Games/JF18/ncape/objects/$name" ||
    cmp -s "$work/sample/drive_c/Games/JF18/ncape/objects/$name" "$WINEPREFIX/drive_c/Games/JF18/iraq/backup/$name" ||
    kept=no
done
[ "$kept" = yes ] && pass "a killed undo leaves each of JF18's files in its place or in the backup" ||
  fail "a killed undo lost one of JF18's files"
left_added=0
for name in $(sed -n 's/^created ncape\\objects\\\(.*\)\r$/\1/p' "$WINEPREFIX/drive_c/Games/JF18/iraq/backup/record.txt" 2>/dev/null); do
  [ -e "$WINEPREFIX/drive_c/Games/JF18/ncape/objects/$name" ] && left_added=$((left_added + 1))
done
echo "wine-e2e: the undo was killed with $left_added of the files the conversion added still there" >&2
undo done 0 after-kill
same_tree "after the undo"
# JF18 as the sample had it, with the player's three data files left in iraq.
mkdir -p "$work/jf18-expected"
cp -a "$work/sample/drive_c/Games/JF18/." "$work/jf18-expected/"
mkdir -p "$work/jf18-expected/iraq"
cp "$work/iraq-data/fence.dat" "$work/iraq-data/ncapelab.dat" "$work/iraq-data/sdefmape.bmp" "$work/jf18-expected/iraq/"
if diff -r "$work/jf18-expected" "$WINEPREFIX/drive_c/Games/JF18" >"$work/diff-undo.txt" 2>&1; then
  pass "the undo gave JF18 back as it was, byte for byte, the player's data files left in iraq"
else
  fail "after the undo JF18 differs from the sample:"
  head -20 "$work/diff-undo.txt" >&2
fi

# --- VirtualStore copies named at start -------------------------------------
# Copies that an earlier run without administrator rights (or JF18 itself)
# would have left: each program names those of what it writes in a message
# before its dialog, then goes on. A win32 prefix keeps the key's copy
# without WOW6432Node.
run_wine "$work/localappdata.out" cmd /c 'echo %LOCALAPPDATA%' || die "no %LOCALAPPDATA%"
local_app=$(tr -d '\r' <"$work/localappdata.out" | tail -1)
store="$local_app\\VirtualStore\\Games\\JF18\\"
mirror=$(winepath -u "$store" 2>/dev/null)
mkdir -p "$mirror/data" "$mirror/iraq" "$mirror/ncape/objects"
echo copy >"$mirror/data/fence.dat"
echo copy >"$mirror/wrapper.dll"
echo copy >"$mirror/iraq/iraq.smp"
echo copy >"$mirror/ncape/objects/ruin.pcx"
virtual_key="HKCU\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Jane's Combat Simulations\\F18"
run_wine "$work/reg-add.out" reg add "$virtual_key" /v WorldName /t REG_SZ /d ncape /f ||
  die "the VirtualStore key could not be made"

warned() {  # warned PROGRAM CAPTION TITLE EXPECTED-LINES...: the message, then the dialog
  local program=$1 caption=$2 title=$3
  shift 3
  wine "$programs\\$program" </dev/null >"$work/$program-store.out" 2>&1 &
  local pid=$!
  driver "$work/$program-store" window "$caption" text click 1 gone window "$title" click 2 gone
  wait_program "$pid" "$program (VirtualStore)" "$work/$program-store.out"
  local named
  named=$(sed -n 's/^text: //p' "$work/$program-store.txt" | grep -F "$store" | LC_ALL=C sort)
  if [ "$named" = "$(printf '%s\n' "$@" | LC_ALL=C sort)" ]; then
    pass "$program names its VirtualStore copies, then opens its dialog"
  else
    fail "$program names:"$'\n'"$named"$'\n'"expected"$'\n'"$(printf '%s\n' "$@")"
  fi
}
warned ZRV_Iraq.exe "ZRV_Iraq: VirtualStore copies" "$converter_title" \
  "${store}iraq\\" "${store}ncape\\objects\\ruin.pcx"
warned Quintrel.exe "Quintrel: VirtualStore copies" "$swapper_title" \
  "${store}data\\fence.dat" "${store}wrapper.dll"
if grep -qxF "text: HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\Jane's Combat Simulations\\F18 (values WorldName)" \
     "$work/Quintrel.exe-store.txt" && ! grep -q HKEY_CURRENT_USER "$work/ZRV_Iraq.exe-store.txt"; then
  pass "Quintrel names the key's copy with the value it holds"
else
  fail "the key's copy: $(grep HKEY "$work/Quintrel.exe-store.txt" "$work/ZRV_Iraq.exe-store.txt")"
fi

# --- folder names outside ASCII ----------------------------------------------
# The games in folders named outside ASCII, as Wine keeps them: "\x" escapes
# of UTF-16 code units in system.reg, UTF-8 on disk. Once Latin (J\xe4ger,
# code page 1252), once Cyrillic (\x418\x433\x440\x44b, Wine in a Russian
# locale, code page 1251, which the native twin's registry records as ACP).
# The Windows programs and the Linux ones leave the same bytes, and the values
# the Linux swapper writes into Wine's own prefix are what `wine reg query`
# then reads.
run_wine "$work/reg-delete.out" reg delete "$virtual_key" /f
rm -rf "$mirror"

# non_ascii LABEL LOCALE ANSI-CP OEM-CP ROOT F18 F15 ESCAPED-F18 ESCAPED-F15
#   ROOT, F18, F15: the folders below drive_c (UTF-8); ESCAPED-*: the games'
#   folders as system.reg holds them.
non_ascii() {
  local label=$1 ansi_cp=$3 root=$5 f18_dir=$6 f15_dir=$7 esc18=$8 esc15=$9
  wine_locale=$2
  oem_cp=$4
  local in="$work/$label" f18_win="C:\\${6//\//\\}\\"
  local on=(env ${wine_locale:+LC_ALL=$wine_locale})
  "$native/theatre-sample" --seed 1 --quiet --data "$in/iraq-data" "$in/sample" ||
    die "theatre-sample failed"
  mkdir -p "$in/sample/drive_c/$root"
  mv "$in/sample/drive_c/Games/JF18" "$in/sample/drive_c/$f18_dir"
  mv "$in/sample/drive_c/Games/JF15" "$in/sample/drive_c/$f15_dir"
  rmdir "$in/sample/drive_c/Games"
  E18=$esc18 E15=$esc15 perl -pi -e \
    's/C:\\\\Games\\\\JF18/$ENV{E18}/g; s/C:\\\\Games\\\\JF15/$ENV{E15}/g' \
    "$in/sample/system.reg"
  cp -a "$in/sample" "$in/native"
  if [ "$ansi_cp" != CP1252 ]; then
    printf '\n[System\\\\CurrentControlSet\\\\Control\\\\Nls\\\\CodePage] 1700000000\n"ACP"="%s"\n' \
      "${ansi_cp#CP}" >>"$in/native/system.reg"
  fi
  # regedit's Unicode format: the escapes become the characters.
  {
    printf '\xff\xfe'
    {
      printf 'Windows Registry Editor Version 5.00\r\n\r\n'
      awk '
        /^\[/ { key = $0; sub(/\] [0-9]+$/, "", key); sub(/^\[/, "", key); gsub(/\\\\/, "\\", key)
                printf "\r\n[HKEY_LOCAL_MACHINE\\%s]\r\n", key; next }
        /^("|@=)/ { printf "%s\r\n", $0 }' "$in/sample/system.reg" |
        perl -CO -pe 's/\\(\\|x([0-9a-fA-F]{1,4}))/defined $2 ? chr(hex $2) : "\\\\"/ge'
    } | iconv -f UTF-8 -t UTF-16LE
  } >"$in/sample.reg"
  "${on[@]}" wine regedit /S "$(winepath -w "$in/sample.reg")" </dev/null >"$in/regedit.out" 2>&1 ||
    die "$label: regedit could not import the games' keys"
  cp -a "$in/sample/drive_c/$root" "$WINEPREFIX/drive_c/"
  if [ "$(wine_f18_values)" = "$(native_f18_values "$in/sample/system.reg")" ] &&
     wine_f18_values | grep -qxF "WorldPath=${f18_win}ncape\\"; then
    pass "$label: Wine's registry holds JF18 in $f18_win"
  else
    die "$label: Wine's registry holds"$'\n'"$(wine_f18_values)"
  fi

  "$native/zrv-iraq" --prefix "$in/native" >"$in/zrv-iraq.log" 2>"$in/zrv-iraq.err" ||
    fail "$label: zrv-iraq failed: $(cat "$in/zrv-iraq.err")"
  "${on[@]}" wine "$programs\\ZRV_Iraq.exe" </dev/null >"$in/ZRV_Iraq.out" 2>&1 &
  local converter=$!
  "${on[@]}" wine "$win32/dialog_driver.exe" --timeout 120 window "$converter_title" enabled 1000 1 click 1000 \
    </dev/null >"$in/converter-ready" 2>&1 || die "$label: the converter's dialog could not be worked"
  "${on[@]}" wine "$win32/dialog_driver.exe" --timeout 120 window "$converter_title" message list 1014 \
    </dev/null >"$in/converter-done" 2>&1 || die "$label: the converter did not finish"
  "${on[@]}" wine "$win32/dialog_driver.exe" --timeout 120 window "$converter_title" click 1 gone \
    </dev/null >"$in/converter-close" 2>&1 || die "$label: the converter did not close"
  wait_program "$converter" "ZRV_Iraq.exe ($label)" "$in/ZRV_Iraq.out"
  # The dialog's lines are ANSI, the terminal's UTF-8.
  tr -d '\r' <"$in/converter-done" | iconv -f "$ansi_cp" -t UTF-8 | grep -v '^message: ' >"$in/ZRV_Iraq.log"
  if cmp -s "$in/ZRV_Iraq.log" "$in/zrv-iraq.log" && grep -qxF "  F18Path $f18_win" "$in/ZRV_Iraq.log"; then
    pass "$label: the dialog's log reads as zrv-iraq's"
  else
    fail "$label: the logs differ:"
    diff "$in/zrv-iraq.log" "$in/ZRV_Iraq.log" | head -20 >&2
  fi
  non_ascii_tree "$label" "after the converter" "$in" "$root"
  for prefix in "$in/native" "$WINEPREFIX"; do
    cp "$in/iraq-data/fence.dat" "$in/iraq-data/ncapelab.dat" "$in/iraq-data/sdefmape.bmp" \
       "$prefix/drive_c/$f18_dir/iraq/"
  done

  "$native/quintrel" --prefix "$in/native" iraq 2>"$in/quintrel-iraq.err" ||
    fail "$label: quintrel iraq failed: $(cat "$in/quintrel-iraq.err")"
  "${on[@]}" wine "$programs\\Quintrel.exe" </dev/null >"$in/Quintrel-iraq.out" 2>&1 &
  local swapper=$!
  "${on[@]}" wine "$win32/dialog_driver.exe" --timeout 120 window "$swapper_title" select 1001 iraq \
    enabled 1 1 click 1 gone </dev/null >"$in/swapper-iraq" 2>&1 || die "$label: the swapper's dialog could not be worked"
  wait_program "$swapper" "Quintrel.exe ($label)" "$in/Quintrel-iraq.out"
  local expected values
  expected=$(printf '%s\n' "WorldPath=${f18_win}iraq\\" "terrain=${f18_win}iraq\\" "WorldName=iraq" \
    "mission=${f18_win}iraqMission\\" | sort)
  values=$(wine_f18_values)
  if [ "$values" = "$expected" ] && [ "$values" = "$(native_f18_values "$in/native/system.reg")" ]; then
    pass "$label: Quintrel.exe and quintrel write the same four values"
  else
    fail "$label: JF18's values are"$'\n'"$values"$'\n'"expected"$'\n'"$expected"
  fi
  non_ascii_tree "$label" iraq "$in" "$root"

  # The Linux swapper on Wine's own prefix (no wineserver may run for it),
  # then Wine reads its registry back.
  stop_wine
  "$native/quintrel" --prefix "$WINEPREFIX" ncape 2>"$in/quintrel-wine.err" ||
    fail "$label: quintrel ncape on Wine's prefix failed: $(cat "$in/quintrel-wine.err")"
  "$native/quintrel" --prefix "$in/native" ncape 2>"$in/quintrel-ncape.err" ||
    fail "$label: quintrel ncape failed: $(cat "$in/quintrel-ncape.err")"
  expected=$(printf '%s\n' "WorldPath=${f18_win}ncape\\" "terrain=${f18_win}ncape\\" "WorldName=ncape" \
    "mission=${f18_win}Mission\\" | sort)
  values=$(wine_f18_values)
  if [ "$values" = "$expected" ]; then
    pass "$label: wine reg query reads back what quintrel wrote into Wine's prefix"
  else
    fail "$label: after quintrel, wine reg query shows"$'\n'"$values"$'\n'"expected"$'\n'"$expected"
  fi
  non_ascii_tree "$label" ncape "$in" "$root"
  rm -rf "$WINEPREFIX/drive_c/$root"
}
non_ascii_tree() {  # non_ascii_tree LABEL WHAT FOLDER ROOT
  if diff -r "$3/native/drive_c/$4" "$WINEPREFIX/drive_c/$4" >"$3/diff.txt" 2>&1; then
    pass "$1, $2: the games' files are the same, byte for byte"
  else
    fail "$1, $2: the games' files differ:"
    head -20 "$3/diff.txt" >&2
  fi
}

non_ascii latin "" CP1252 CP437 Spiele "Spiele/Jäger F18" "Spiele/Jäger F15" \
  'C:\\Spiele\\J\xe4ger F18' 'C:\\Spiele\\J\xe4ger F15'
# Wine maps file names through the locale's charset: the Russian one must exist
# (scripts/setup.sh makes it).
if locale -a 2>/dev/null | grep -qix 'ru_RU.utf8'; then
  non_ascii cyrillic ru_RU.UTF-8 CP1251 CP866 "Игры" "Игры/JF18" "Игры/JF15" \
  'C:\\\x418\x433\x440\x44b\\JF18' 'C:\\\x418\x433\x440\x44b\\JF15'
else
  fail "cyrillic: no ru_RU.UTF-8 locale (run scripts/setup.sh)"
fi

echo "wine-e2e: $failures failure(s), $(($(date +%s) - start)) s" >&2
[ "$failures" -eq 0 ]
