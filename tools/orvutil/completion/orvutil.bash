# bash completion for orvutil
_orvutil() {
  local cur prev words cword
  if declare -F _init_completion >/dev/null; then
    _init_completion || return
  else
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    words=("${COMP_WORDS[@]}")
    cword=$COMP_CWORD
  fi

  local commands="md5 seal unseal verify name path numeric value replace log encode ini reg ls mkdirs rmtree ip adapters guid machine tour help"
  local cmd="" sub="" i
  for ((i = 1; i < cword; i++)); do
    case ${words[i]} in
      -*) ;;
      *) if [[ -z $cmd ]]; then cmd=${words[i]}; elif [[ -z $sub ]]; then sub=${words[i]}; fi ;;
    esac
  done

  case $prev in
    --files-from|--keywords) COMPREPLY=($(compgen -f -- "$cur")); return ;;
    -j|--jobs|--decimals|--format|--code-page|--from-id) return ;;
  esac

  if [[ -z $cmd ]]; then
    COMPREPLY=($(compgen -W "$commands --json --help --version" -- "$cur"))
    return
  fi

  local options="" subs="" files=0
  case $cmd in
    help) [[ -z $sub ]] && COMPREPLY=($(compgen -W "$commands" -- "$cur")); return ;;
    md5) options="-c --check -r --recursive -j --jobs --files-from -0 --null --quiet --status"; files=1 ;;
    seal) options="--force -r --recursive -j --jobs --files-from -0 --null"; files=1 ;;
    unseal) options="-r --recursive -j --jobs --files-from -0 --null"; files=1 ;;
    verify) options="--quiet --status -r --recursive -j --jobs --files-from -0 --null"; files=1 ;;
    name) subs="check"; options="--keywords --allow-space --any-chars --files-from -0 --null" ;;
    path) subs="check" ;;
    numeric) options="--decimal-point" ;;
    value) subs="format parse limits"; options="--hex --decimals --format" ;;
    replace) options="--delimiters --old --new" ;;
    log) [[ -z $sub ]] && COMPREPLY=($(compgen -W "show" -- "$cur"))
         options="--fresh --follow --since"; files=1 ;;
    encode) options="--code-page --gbk-array" ;;
    ini) subs="get set list delete"; files=1 ;;
    reg) subs="get set list delete export import query"; options="--number --regedit4 -s" ;;
    ls) options="-r --recursive"; files=1 ;;
    mkdirs|rmtree) options="--yes"; files=1 ;;
    ip) subs="valid compare same local" ;;
    guid) options="--from-id" ;;
  esac

  if [[ -n $subs && -z $sub ]]; then
    COMPREPLY=($(compgen -W "$subs" -- "$cur"))
    return
  fi
  if [[ $cmd == value && $prev == @(format|parse|limits) ]]; then
    COMPREPLY=($(compgen -W "INT16 INT32 UINT16 UINT32 Long64 ULong64 char Uchar BOOL Float32 Double64 Date String" -- "$cur"))
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=()
    COMPREPLY=($(compgen -W "$options --help" -- "$cur"))
  elif ((files)); then
    COMPREPLY+=($(compgen -f -- "$cur"))
  fi
}
complete -o filenames -F _orvutil orvutil
