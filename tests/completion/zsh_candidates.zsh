# Usage: zsh -f zsh_candidates.zsh COMPLETION_DIR LINE...
# Types each LINE into an interactive zsh with the completion system loaded
# from COMPLETION_DIR, presses Tab, and prints the candidates the completion
# functions offered, one "HIT:<candidate>" a line, then "END" for each line.
# Candidates are caught where they are added (compadd), so the listing and the
# terminal play no part. Calls that only ask which words would match (-O, -A,
# -D) are left alone; the others are also added for real, since helpers such
# as _files look further when nothing was. The code typed into the shell holds
# no comments: an interactive zsh takes them for commands.
zmodload zsh/zpty || exit 2
local dir=$1
shift

zpty shell zsh -f -i
local -a setup=(
  'PS1= PS2= RPS1= ; unsetopt beep auto_list auto_menu'
  "fpath=(${(q)dir} \$fpath)"
  'autoload -Uz compinit && compinit -u -D'
  'compadd() {
     local __arg
     for __arg in "$@"; do
       [[ $__arg == -- ]] && break
       if [[ $__arg == -[OAD] ]]; then
         builtin compadd "$@"
         return
       fi
     done
     local -a __hits
     builtin compadd -A __hits "$@"
     local __hit
     for __hit in $__hits; do print -r -- "HIT:$IPREFIX$__hit"; done
     builtin compadd "$@"
   }'
  '_tl_done() { print -r -- "TL_""END" }'
  '_tl_complete() { comppostfuncs=(_tl_done); _main_complete "$@" }'
  'zle -C tl-complete complete-word _tl_complete'
  'bindkey "^I" tl-complete'
  'print -r -- TL_""READY'
)
local command out piece
for command in $setup; do zpty -w shell $command; done
zpty -r shell out '*TL_READY*' || exit 2

local line
local -a hits
for line in "$@"; do
  zpty -w -n shell "$line"$'\t'
  zpty -r shell out '*TL_END*' || exit 2
  hits=()
  for piece in ${(f)${out//$'\r'/}}; do
    [[ $piece == *HIT:* ]] && hits+=("${piece#*HIT:}")
  done
  # Some helpers add a candidate twice (once with its description).
  for piece in ${(u)hits}; do print -r -- "HIT:$piece"; done
  print -r -- END
  # Empty the line for the next one.
  zpty -w -n shell $'\C-u'
done
zpty -d shell
