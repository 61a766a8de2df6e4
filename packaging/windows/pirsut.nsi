; The Windows installer, for one user and without administrator rights: the program, the README
; with its pictures, the licence and the sample go to the user's programs folder, that folder onto the user's PATH,
; and an entry into the list of installed programs. The uninstaller takes away each of those
; files by name, the folder when nothing else is left in it, the PATH entry and the list's entry.
; The user's own schedule (%APPDATA%\Pirsut\Welmar.dat) is theirs: neither touches it.
;   makensis -DVERSION=0.40 -DPROGRAM=pirsut.exe -DPATH_EDIT=path_edit.exe -DSOURCE=tree \
;            -DOUTFILE=setup.exe pirsut.nsi
; A 64-bit installer, as the program is: a 64-bit Windows (or Wine) runs it alone.
Target amd64-unicode
!include "LogicLib.nsh"
!include "FileFunc.nsh"

!define NAME "Pirsut"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pirsut"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pirsut"
; A later install goes where the last one went, unless /D= names another folder.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
; The program's icon, on the installer and the uninstaller too.
Icon "${SOURCE}\packaging\windows\pirsut.ico"
UninstallIcon "${SOURCE}\packaging\windows\pirsut.ico"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; The user's Path is edited by path_edit.exe, a helper built with the program, which reads and
; writes the value whole: the installer's own strings hold no more than 1,024 characters. It
; runs from the plug-ins folder, which is taken away when the installer or the uninstaller ends.
; "AddedToPath" in the uninstall entry says that the installer put the folder there (1), or made
; the value with it (2), so that the uninstaller takes out that entry and no other.
!macro RunPathEdit words
  InitPluginsDir
  File "/oname=$PLUGINSDIR\path_edit.exe" "${PATH_EDIT}"
  ExecWait '"$PLUGINSDIR\path_edit.exe" ${words}' $0
!macroend

Section "Pirsut"
  ; An install in another folder (/D= or the folder page) takes the place of the one before, whose
  ; uninstaller runs first where it is, so that one copy is left and on Path.
  ReadRegStr $1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $1 != ""
  ${AndIf} $1 != $INSTDIR
  ${AndIf} ${FileExists} "$1\uninstall.exe"
    ExecWait '"$1\uninstall.exe" /S _?=$1'
    Delete "$1\uninstall.exe"
    RMDir "$1"
  ${EndIf}
  ; Windows makes the user's programs folder for the first program put there: when this is that
  ; one, the uninstaller may take the folder away again once it is empty.
  ${IfNot} ${FileExists} "$LOCALAPPDATA\Programs\*.*"
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder" 1
  ${EndIf}
  SetOutPath "$INSTDIR"
  File "/oname=pirsut.exe" "${PROGRAM}"
  File "/oname=README.md" "${SOURCE}\README.md"
  File "/oname=LICENSE.txt" "${SOURCE}\LICENSE"
  SetOutPath "$INSTDIR\examples"
  File "/oname=Welmar.dat" "${SOURCE}\sample\Welmar.dat"
  SetOutPath "$INSTDIR\docs"
  File "${SOURCE}\docs\*.png"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The folder at the end of the user's own Path, once.
  !insertmacro RunPathEdit 'add "$INSTDIR"'
  ${If} $0 == 0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 1
  ${ElseIf} $0 == 2
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "AddedToPath" 2
  ${ElseIf} $0 != 1
    DetailPrint "Path left as it was (path_edit.exe: $0): add $INSTDIR to it yourself"
  ${EndIf}

  ${GetSize} "$INSTDIR" "/S=0K" $1 $2 $3
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $1
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "The Pirsut developers"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\pirsut.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  Delete "$INSTDIR\pirsut.exe"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\examples\Welmar.dat"
  RMDir "$INSTDIR\examples"
  Delete "$INSTDIR\docs\*.png"
  RMDir "$INSTDIR\docs"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $1 == 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}

  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "AddedToPath"
  ${If} $1 == 1
    !insertmacro RunPathEdit 'remove "$INSTDIR"'
  ${ElseIf} $1 == 2
    !insertmacro RunPathEdit 'remove "$INSTDIR" new'
  ${EndIf}

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
