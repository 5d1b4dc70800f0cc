# Makes the players' lists of messages from docs/messages.txt: the rows of
# README.htm's table, or the DIAGNOSTICS of one program's manual page.
#
#   awk -v format=html -f cmake/messages.awk docs/messages.txt
#   awk -v format=man -v program=zrv-iraq -f cmake/messages.awk docs/messages.txt
#
# docs/messages.txt says how it is written.

function fail(why) {
  printf "messages.awk: %s:%d: %s\n", FILENAME, FNR, why > "/dev/stderr"
  failed = 1
  exit 1
}

# `text` with every `from` replaced by `to`, read literally (no patterns).
function replace(text, from, to,    out, at) {
  out = ""
  while ((at = index(text, from)) > 0) {
    out = out substr(text, 1, at - 1) to
    text = substr(text, at + length(from))
  }
  return out text
}

function field_of(line,    name) {
  name = line
  sub(/ .*/, "", name)
  return name
}

function start_entry() {
  if (n > 0 && kind[n] == "entry" && remedy[n] == "") fail("an entry without its remedy")
  n++
  kind[n] = "entry"
  group_of[n] = group
  message[n] = cause[n] = remedy[n] = only[n] = ""
}

/^#/ { next }
/^[ \t]*$/ { last = ""; next }

/^\[/ {
  if (n > 0 && kind[n] == "entry" && remedy[n] == "") fail("an entry without its remedy")
  n++
  kind[n] = "group"
  programs[n] = $0
  sub(/^\[/, "", programs[n])
  sub(/\].*/, "", programs[n])
  title[n] = $0
  sub(/^\[[^]]*\] */, "", title[n])
  if (title[n] == "") fail("a group without its title")
  group = n
  last = ""
  next
}

/^[ \t]/ {
  if (last == "") fail("a continuation line with no field before it")
  text = $0
  sub(/^[ \t]+/, "", text)
  if (last == "message") message[n] = message[n] " " text
  else if (last == "cause") cause[n] = cause[n] " " text
  else if (last == "remedy") remedy[n] = remedy[n] " " text
  next
}

{
  name = field_of($0)
  text = substr($0, length(name) + 2)
  if (name == "message") {
    if (group == 0) fail("a message before the first group")
    start_entry()
    message[n] = text
  } else if (name == "cause") {
    if (n == 0 || kind[n] != "entry" || message[n] == "") fail("a cause without its message")
    cause[n] = text
  } else if (name == "remedy") {
    if (n == 0 || kind[n] != "entry" || cause[n] == "") fail("a remedy without its cause")
    if (text == "^" && (n == 1 || kind[n - 1] != "entry")) fail("\"^\" with no remedy before it")
    remedy[n] = text
  } else if (name == "only") {
    if (n == 0 || kind[n] != "entry") fail("\"only\" outside an entry")
    if (text != "windows") fail("\"only windows\" is the one kind of \"only\"")
    only[n] = text
  } else {
    fail("unknown field \"" name "\"")
  }
  last = name
}

# --- README.htm ---------------------------------------------------------------

function html_rows(    i, span, j) {
  for (i = 1; i <= n; i++) {
    if (kind[i] == "group") {
      printf "<tr><td class=\"group\" colspan=\"3\">%s</td></tr>\n", title[i]
      continue
    }
    printf "<tr><td>%s</td>\n<td>%s</td>", message[i], cause[i]
    if (remedy[i] == "^") {
      print "</tr>"
      continue
    }
    span = 1
    for (j = i + 1; j <= n && kind[j] == "entry" && remedy[j] == "^"; j++) span++
    if (span > 1) printf "\n<td rowspan=\"%d\">%s</td></tr>\n", span, remedy[i]
    else printf "\n<td>%s</td></tr>\n", remedy[i]
  }
}

# --- manual pages -------------------------------------------------------------

function font_of(tag) {
  return tag == "i" ? "I" : "B"
}

# The page's HTML as roff text: <code> and <b> bold, <i> italic, links as
# the place in README.htm they lead to.
function roff(text,    out, depth, at, tag, name, fonts) {
  text = replace(text, "\\", "\\(rs")
  text = replace(text, "-", "\\-")
  out = ""
  depth = 0
  while ((at = index(text, "<")) > 0) {
    out = out substr(text, 1, at - 1)
    text = substr(text, at)
    if ((at = index(text, ">")) == 0) fail("an unclosed tag in: " text)
    tag = substr(text, 2, at - 2)
    text = substr(text, at + 1)
    name = tag
    sub(/ .*/, "", name)
    if (name == "code" || name == "b" || name == "i") {
      fonts[++depth] = font_of(name)
      out = out "\\f" fonts[depth]
    } else if (name == "/code" || name == "/b" || name == "/i") {
      depth--
      out = out "\\f" (depth > 0 ? fonts[depth] : "R")
    } else if (name == "br") {
      out = out " "
    } else if (name == "a") {
    } else if (name == "/a") {
      out = out " in README.htm"
    } else {
      fail("a tag the manual pages cannot show: <" tag ">")
    }
  }
  out = out text
  out = replace(out, "&lt;", "<")
  out = replace(out, "&gt;", ">")
  out = replace(out, "&amp;", "&")
  if (out ~ /&[a-z#0-9]+;/) fail("an entity the manual pages cannot show: " out)
  return "\\&" out
}

function shown_by(group_index, wanted,    count, names, k) {
  count = split(programs[group_index], names, " ")
  for (k = 1; k <= count; k++)
    if (names[k] == wanted) return 1
  return 0
}

function man_section(    i, shared, headed) {
  for (i = 1; i <= n; i++) {
    if (kind[i] == "group") {
      headed = 0
      continue
    }
    if (remedy[i] != "^") shared = remedy[i]
    if (!shown_by(group_of[i], program) || only[i] == "windows") continue
    if (!headed) {
      print ".SS " substr(roff(title[group_of[i]]), 3)
      headed = 1
    }
    print ".TP"
    print roff(message[i])
    print roff(cause[i])
    print ".IP"
    print roff(shared)
  }
}

END {
  if (failed) exit 1
  if (n > 0 && kind[n] == "entry" && remedy[n] == "") fail("an entry without its remedy")
  if (format == "html") html_rows()
  else if (format == "man" && program != "") man_section()
  else fail("format=html, or format=man with program=NAME")
}
