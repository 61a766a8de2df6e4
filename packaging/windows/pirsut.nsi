; The Windows installer, for one user and without administrator rights: the program, the README,
; the licence and the sample go to the user's programs folder, that folder onto the user's PATH,
; and an entry into the list of installed programs. The uninstaller takes away each of those
; files by name, the folder when nothing else is left in it, the PATH entry and the list's entry.
; The user's own schedule (%APPDATA%\Pirsut\Welmar.dat) is theirs: neither touches it.
;   makensis -DVERSION=0.40 -DPROGRAM=pirsut.exe -DSOURCE=tree -DOUTFILE=setup.exe pirsut.nsi
; A 64-bit installer, as the program is: a 64-bit Windows (or Wine) runs it alone.
Target amd64-unicode
!include "LogicLib.nsh"
!include "WinMessages.nsh"
!include "WordFunc.nsh"

!define NAME "Pirsut"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pirsut"

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\Pirsut"
SetCompressor /SOLID lzma
ShowInstDetails show
ShowUninstDetails show

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

; HKCU\Environment's Path with $INSTDIR taken out wherever it stands, in $0 (empty when it was
; the only folder there).
!macro PathWithout un
Function ${un}PathWithout
  ClearErrors
  ReadRegStr $0 HKCU "Environment" "Path"
  ${If} ${Errors}
    StrCpy $0 ""
  ${EndIf}
  ${${un}WordReplace} ";$0;" ";$INSTDIR;" ";" "+" $0
  ${${un}WordReplace} "$0" ";$INSTDIR\;" ";" "+" $0
  ; The separators put around it are taken off again.
  StrCpy $0 $0 "" 1
  StrCpy $0 $0 -1
FunctionEnd
!macroend
!insertmacro PathWithout ""
!insertmacro PathWithout "un."

Function TellEnvironmentChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd
Function un.TellEnvironmentChanged
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Section "Pirsut"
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
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\uninstall.exe"

  ; The folder at the end of the user's own PATH, once.
  Call PathWithout
  ${If} $0 == ""
    StrCpy $0 "$INSTDIR"
  ${Else}
    StrCpy $0 "$0;$INSTDIR"
  ${EndIf}
  WriteRegExpandStr HKCU "Environment" "Path" "$0"
  Call TellEnvironmentChanged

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
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ReadRegDWORD $1 HKCU "${UNINSTALL_KEY}" "MadeProgramsFolder"
  ${If} $1 == 1
    RMDir "$LOCALAPPDATA\Programs"
  ${EndIf}

  Call un.PathWithout
  ${If} $0 == ""
    DeleteRegValue HKCU "Environment" "Path"
  ${Else}
    WriteRegExpandStr HKCU "Environment" "Path" "$0"
  ${EndIf}
  Call un.TellEnvironmentChanged

  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
