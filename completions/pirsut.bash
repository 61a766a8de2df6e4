# bash completion for pirsut: its option words, in the / and - forms and the long ones, and file
# names after /F (the name is part of the word: /Fplan.dat). Nothing is offered after the words
# that end the run before any other is read, nor for a word that is no option.

_pirsut() {
  local cur=${COMP_WORDS[COMP_CWORD]} word i
  for ((i = 1; i < COMP_CWORD; i++)); do
    case ${COMP_WORDS[i]} in
      '/?' | '-?' | --help | --version) return 0 ;;
    esac
  done
  COMPREPLY=()
  case $cur in
    [/-][Ff]*)
      local option=${cur:0:2} name quoted
      while IFS= read -r name; do
        printf -v quoted %q "$name"
        if [[ -d $name ]]; then
          COMPREPLY+=("$option$quoted/")
        else
          COMPREPLY+=("$option$quoted ")
        fi
      done < <(compgen -f -- "${cur:2}")
      compopt -o nospace
      ;;
    '' | [/-]*)
      local -a words=('/?' /M /D /S /E /B /F '-?' -m -d -s -e -b -f
                      --help --version --check --json --ics --holidays --month)
      for word in "${words[@]}"; do
        [[ $word == "$cur"* ]] && COMPREPLY+=("$word")
      done
      ;;
  esac
  return 0
}
complete -F _pirsut pirsut
