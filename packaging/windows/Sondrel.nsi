; The Windows installer: Sondrel.exe into Program Files and the command line
; sondrel-convert.exe into its bin folder, which goes on the system's PATH;
; a Start-menu shortcut with the program's icon; "Open with" for the audio
; files and a folder's "Open with Sondrel"; and an uninstaller registered
; with the system, which takes all of it away again. Built by scripts/package-windows.sh, which passes:
;   /DEXE=<Sondrel.exe> /DCONSOLE_EXE=<sondrel-convert.exe> /DICON=<Sondrel.ico>
;   /DLICENSE=<LICENSE> /DNOTICES=<THIRD-PARTY-NOTICES.txt> /DOUTFILE=<setup.exe>
;   /DVERSION=<version of project() in CMakeLists.txt, four numbers>

; A 64-bit installer for a 64-bit program; it also runs where only 64-bit
; Windows programs can (a 64-bit-only Wine, for one).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "x64.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

!define NAME "Sondrel"
!ifndef VERSION
    !error "VERSION is not defined: pass /DVERSION=<project version>"
!endif
!define PUBLISHER "The Sondrel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"
!define ENVIRONMENT_KEY "SYSTEM\CurrentControlSet\Control\Session Manager\Environment"
; The files "Open with" offers the program for: the extensions it reads.
!define PROGID "Sondrel.AudioFile"
!define APPLICATION_KEY "Software\Classes\Applications\${NAME}.exe"
!define FOLDER_VERB_KEY "Software\Classes\Directory\shell\${NAME}"

!macro ForEachExtension MACRO
    !insertmacro ${MACRO} wav
    !insertmacro ${MACRO} bwf
    !insertmacro ${MACRO} rf64
    !insertmacro ${MACRO} w64
    !insertmacro ${MACRO} aiff
    !insertmacro ${MACRO} aif
    !insertmacro ${MACRO} aifc
    !insertmacro ${MACRO} caf
    !insertmacro ${MACRO} au
    !insertmacro ${MACRO} snd
    !insertmacro ${MACRO} flac
    !insertmacro ${MACRO} ogg
    !insertmacro ${MACRO} oga
    !insertmacro ${MACRO} opus
    !insertmacro ${MACRO} mp3
    !insertmacro ${MACRO} mp2
    !insertmacro ${MACRO} m4a
    !insertmacro ${MACRO} m4b
    !insertmacro ${MACRO} mp4
    !insertmacro ${MACRO} aac
    !insertmacro ${MACRO} 3gp
    !insertmacro ${MACRO} wma
    !insertmacro ${MACRO} asf
    !insertmacro ${MACRO} wmv
    !insertmacro ${MACRO} wm
    !insertmacro ${MACRO} wv
    !insertmacro ${MACRO} ape
    !insertmacro ${MACRO} tta
    !insertmacro ${MACRO} mka
    !insertmacro ${MACRO} webm
    !insertmacro ${MACRO} ac3
    !insertmacro ${MACRO} mkv
    !insertmacro ${MACRO} mov
    !insertmacro ${MACRO} m4v
    !insertmacro ${MACRO} 3g2
    !insertmacro ${MACRO} avi
    !insertmacro ${MACRO} ts
    !insertmacro ${MACRO} m2ts
    !insertmacro ${MACRO} mts
    !insertmacro ${MACRO} vob
    !insertmacro ${MACRO} mpg
    !insertmacro ${MACRO} mpeg
    !insertmacro ${MACRO} flv
    !insertmacro ${MACRO} ogv
    !insertmacro ${MACRO} mxf
    !insertmacro ${MACRO} dv
    !insertmacro ${MACRO} dsf
    !insertmacro ${MACRO} dff
    !insertmacro ${MACRO} mod
    !insertmacro ${MACRO} xm
    !insertmacro ${MACRO} it
    !insertmacro ${MACRO} s3m
    !insertmacro ${MACRO} amr
    !insertmacro ${MACRO} awb
    !insertmacro ${MACRO} spx
    !insertmacro ${MACRO} sph
    !insertmacro ${MACRO} nist
    !insertmacro ${MACRO} voc
    !insertmacro ${MACRO} sf
    !insertmacro ${MACRO} ircam
    !insertmacro ${MACRO} avr
    !insertmacro ${MACRO} pvf
    !insertmacro ${MACRO} 8svx
    !insertmacro ${MACRO} iff
    !insertmacro ${MACRO} sds
    !insertmacro ${MACRO} mpc
    !insertmacro ${MACRO} mpc8
    !insertmacro ${MACRO} tak
    !insertmacro ${MACRO} shn
    !insertmacro ${MACRO} dts
    !insertmacro ${MACRO} thd
    !insertmacro ${MACRO} mlp
    !insertmacro ${MACRO} eac3
    !insertmacro ${MACRO} ra
    !insertmacro ${MACRO} rm
    !insertmacro ${MACRO} m4r
!macroend

!macro OfferForExtension EXTENSION
    WriteRegStr HKLM "Software\Classes\.${EXTENSION}\OpenWithProgids" "${PROGID}" ""
    WriteRegStr HKLM "${APPLICATION_KEY}\SupportedTypes" ".${EXTENSION}" ""
!macroend

!macro WithdrawFromExtension EXTENSION
    DeleteRegValue HKLM "Software\Classes\.${EXTENSION}\OpenWithProgids" "${PROGID}"
    ; Only what is left empty: another program's entries stay.
    DeleteRegKey /ifempty HKLM "Software\Classes\.${EXTENSION}\OpenWithProgids"
    DeleteRegKey /ifempty HKLM "Software\Classes\.${EXTENSION}"
!macroend

Name "${NAME} ${VERSION}"
OutFile "${OUTFILE}"
Icon "${ICON}"
UninstallIcon "${ICON}"
InstallDir "$PROGRAMFILES64\${NAME}"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
RequestExecutionLevel admin
ShowInstDetails show

VIProductVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${NAME}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${NAME} installer"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "GPL-3.0-or-later"

LicenseData "${LICENSE}"
Page license
Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
    ${IfNot} ${RunningX64}
        MessageBox MB_ICONSTOP "${NAME} needs 64-bit Windows." /SD IDOK
        Abort
    ${EndIf}
    SetRegView 64
FunctionEnd

Function un.onInit
    SetRegView 64
FunctionEnd

; The system's PATH is edited only where it fits NSIS's strings whole: a
; longer one is left as it was (README: where the program is).
Function AddToPath
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
        DetailPrint "PATH left as it is: it could not be read"
        Return
    ${EndIf}
    StrLen $1 "$0;$INSTDIR\bin"
    ${If} $1 >= ${NSIS_MAX_STRLEN}
        DetailPrint "PATH left as it is: too long to edit here"
        Return
    ${EndIf}
    ${StrStr} $2 ";$0;" ";$INSTDIR\bin;"
    ${If} $2 != ""
        Return
    ${EndIf}
    ${If} $0 == ""
        StrCpy $0 "$INSTDIR\bin"
    ${Else}
        StrCpy $0 "$0;$INSTDIR\bin"
    ${EndIf}
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$0"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Function un.RemoveFromPath
    ClearErrors
    ReadRegStr $0 HKLM "${ENVIRONMENT_KEY}" "Path"
    ${If} ${Errors}
        Return
    ${EndIf}
    StrLen $1 ";$0;"
    ${If} $1 >= ${NSIS_MAX_STRLEN}
        Return
    ${EndIf}
    ${UnStrRep} $1 ";$0;" ";$INSTDIR\bin;" ";"
    ${If} $1 == ";$0;"
        Return
    ${EndIf}
    ; Without the semicolons added around it.
    StrCpy $1 $1 "" 1
    StrCpy $1 $1 -1
    WriteRegExpandStr HKLM "${ENVIRONMENT_KEY}" "Path" "$1"
    SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
FunctionEnd

Section "Install"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=${NAME}.exe" "${EXE}"
    ; A folder of its own on PATH, so that only the console program is
    ; found there (not Uninstall.exe).
    SetOutPath "$INSTDIR\bin"
    File "/oname=sondrel-convert.exe" "${CONSOLE_EXE}"
    SetOutPath "$INSTDIR"
    File "/oname=LICENSE.txt" "${LICENSE}"
    File "/oname=THIRD-PARTY-NOTICES.txt" "${NOTICES}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    CreateShortcut "$SMPROGRAMS\${NAME}.lnk" "$INSTDIR\${NAME}.exe" "" "$INSTDIR\${NAME}.exe" 0
    ; Send To passes the chosen files and folders on the command line, where
    ; the program puts them in its input list. Windows has a Send To folder
    ; per user only: the installing user's.
    SetShellVarContext current
    CreateShortcut "$SENDTO\${NAME}.lnk" "$INSTDIR\${NAME}.exe" "" "$INSTDIR\${NAME}.exe" 0
    SetShellVarContext all

    ; Each file opened alone: a start while the window is open hands its
    ; file to that window.
    WriteRegStr HKLM "Software\Classes\${PROGID}" "" "Audio file"
    WriteRegStr HKLM "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\${NAME}.exe,0"
    WriteRegStr HKLM "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\${NAME}.exe" "%1"'
    WriteRegStr HKLM "${APPLICATION_KEY}" "FriendlyAppName" "${NAME}"
    WriteRegStr HKLM "${APPLICATION_KEY}\DefaultIcon" "" "$INSTDIR\${NAME}.exe,0"
    WriteRegStr HKLM "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\${NAME}.exe" "%1"'
    !insertmacro ForEachExtension OfferForExtension
    WriteRegStr HKLM "${FOLDER_VERB_KEY}" "" "Open with ${NAME}"
    WriteRegStr HKLM "${FOLDER_VERB_KEY}" "Icon" "$INSTDIR\${NAME}.exe,0"
    WriteRegStr HKLM "${FOLDER_VERB_KEY}\command" "" '"$INSTDIR\${NAME}.exe" "%1"'

    Call AddToPath

    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${NAME}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${NAME}.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
    SetShellVarContext all
    Delete "$SMPROGRAMS\${NAME}.lnk"
    SetShellVarContext current
    Delete "$SENDTO\${NAME}.lnk"
    SetShellVarContext all
    Delete "$INSTDIR\${NAME}.exe"
    Delete "$INSTDIR\bin\sondrel-convert.exe"
    RMDir "$INSTDIR\bin"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    !insertmacro ForEachExtension WithdrawFromExtension
    DeleteRegKey HKLM "Software\Classes\${PROGID}"
    DeleteRegKey HKLM "${APPLICATION_KEY}"
    DeleteRegKey HKLM "${FOLDER_VERB_KEY}"
    Call un.RemoveFromPath
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
