# fish completion for pirsut: its option words, in the / and - forms and the long ones, and file
# names after /F (the name is part of the word: /Fplan.dat). Nothing is offered after the words
# that end the run before any other is read, nor for a word that is no option.

function __pirsut_complete
    set -l words (commandline -opc)
    for word in $words[2..-1]
        if contains -- $word '/?' '-?' --help --version
            return
        end
    end
    set -l current (commandline -ct)
    if string match -qr '^[/-][Ff]' -- $current
        set -l option (string sub -l 2 -- $current)
        for name in (__fish_complete_path (string sub -s 3 -- $current))
            printf '%s%s\n' $option $name
        end
    else if string match -qr '^([/-].*)?$' -- $current
        printf '%s\n' '/?'\t'show the usage' /M\t'never wait for a key' \
            /D\t'set the base date (/Dmm/dd)' /S\t'first day, in days from the base date' \
            /E\t'last day, in days from the base date' /B\t'leave the birthdays out' \
            /F\t'name the schedule file (/Ffile)' '-?'\t'show the usage' \
            -m\t'never wait for a key' -d\t'set the base date (-dmm/dd)' \
            -s\t'first day, in days from the base date' -e\t'last day, in days from the base date' \
            -b\t'leave the birthdays out' -f\t'name the schedule file (-ffile)' \
            --help\t'show the usage with the long words' --version\t'show the version' \
            --check\t'check the schedule file' --json\t'write the days as JSON Lines' \
            --ics\t'write the schedule as iCalendar' --holidays\t'show the national holidays' \
            --month\t'draw the months above the listing'
    end
end

complete -c pirsut -f -a '(__pirsut_complete)'
