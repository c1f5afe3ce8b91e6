#!/bin/sh
# Writes the bash completion of the program from its own --help, so the
# completed options are always the ones the program takes: each option, and
# for its value the choices the help lists (on|off, 4:3|16:10|16:9, the
# presets after "speed:"), file names for FILE, OUT, DIR and PIECE.
# Usage: sh make_completion.sh PROGRAM OUTPUT
set -eu
program=$1
output=$2
"$program" --help | awk '
  # An option line: "  --name VALUE=default   Description" or "  -h, --help   ...".
  /^  (-[a-z], )?--[a-z]/ {
    line = $0
    sub(/^  (-[a-z], )?/, "", line)
    split(line, word, " ")
    name = word[1]
    options = options " " name
    value = word[2]
    sub(/=.*/, "", value)
    if (value == "" || substr(line, length(name) + 2, 1) == " ") next
    if (value ~ /FILE|OUT|DIR|PIECE/) { files = files " " name; next }
    if (value ~ /\|/) { gsub(/\|/, " ", value); choices = choices "    " name ") choices=\"" value "\" ;;\n"; next }
    if (line ~ /speed:/) {
      list = line; sub(/.*speed: */, "", list); sub(/ *\(.*/, "", list)
      choices = choices "    " name ") choices=\"" list "\" ;;\n"
      next
    }
    numbers = numbers " " name
  }
  END {
    print "# bash completion for lumivarre (written from lumivarre --help at build time)"
    print "_lumivarre()"
    print "{"
    print "  local cur prev words cword"
    print "  _init_completion -n : || return"
    print "  case \"$prev\" in"
    if (files != "") { f = files; gsub(/^ /, "", f); gsub(/ /, "|", f); print "    " f ")"; print "      _filedir"; print "      return ;;" }
    if (numbers != "") { n = numbers; gsub(/^ /, "", n); gsub(/ /, "|", n); print "    " n ")"; print "      return ;;" }
    print "  esac"
    print "  local choices=\"\""
    print "  case \"$prev\" in"
    printf "%s", choices
    print "  esac"
    print "  if [[ -n $choices ]]; then"
    print "    COMPREPLY=($(compgen -W \"$choices\" -- \"$cur\"))"
    print "    __ltrim_colon_completions \"$cur\""
    print "    return"
    print "  fi"
    print "  case \"$cur\" in"
    print "    -*) COMPREPLY=($(compgen -W \"" substr(options, 2) "\" -- \"$cur\")) ;;"
    print "    *) _filedir ;;"
    print "  esac"
    print "} &&"
    print "  complete -F _lumivarre lumivarre"
  }' > "$output.tmp"
grep -q -- '--render' "$output.tmp" || { echo "make_completion.sh: no options in the help of $program" >&2; rm -f "$output.tmp"; exit 1; }
mv "$output.tmp" "$output"
