# bash completion for kelvador, kelvador-settings and kelvador-check.

# The section names of every definition file (KELVADOR.*.INI, in any letter
# case) in the working folder: kelvador cannot tell which one DB_SYSTEM picks,
# since that value is enciphered.
_kelvador_sections() {
  local file
  local -a files=()
  local restore
  restore=$(shopt -p nocaseglob nullglob)
  shopt -s nocaseglob nullglob
  files=(KELVADOR.*.INI)
  eval "$restore"
  for file in "${files[@]}"; do
    [[ -f $file && -r $file ]] || continue
    sed -n 's/^[[:space:]]*\[[[:space:]]*\(.*[^[:space:]]\)[[:space:]]*\][[:space:]]*\r\{0,1\}$/\1/p' -- "$file"
  done | sort -u
}

_kelvador_complete_sections() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "$(_kelvador_sections)" -- "$1"))
}

_kelvador() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  case $COMP_CWORD in
    1) _kelvador_complete_sections "$cur" ;;
    3) COMPREPLY=($(compgen -f -- "$cur")) ;;
    4) COMPREPLY=($(compgen -W "0 1" -- "$cur")) ;;
    5) COMPREPLY=($(compgen -W "/D" -- "$cur")) ;;
    *) COMPREPLY=() ;;
  esac
}

_kelvador_check() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    if [[ $cur == -* ]]; then
      COMPREPLY=($(compgen -W "--help --version" -- "$cur"))
    else
      _kelvador_complete_sections "$cur"
    fi
  fi
}

_kelvador_settings() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local command=${COMP_WORDS[1]}
  COMPREPLY=()
  if ((COMP_CWORD == 1)); then
    COMPREPLY=($(compgen -W "set list encrypt --help --version" -- "$cur"))
    return
  fi
  case $command:$COMP_CWORD in
    set:2 | list:2) COMPREPLY=($(compgen -f -- "$cur")) ;;
    set:3) COMPREPLY=($(compgen -W "NET8 LOGIN PASS DB_SYSTEM" -- "$cur")) ;;
  esac
}

complete -F _kelvador -o filenames kelvador
complete -F _kelvador_settings -o filenames kelvador-settings
complete -F _kelvador_check kelvador-check
