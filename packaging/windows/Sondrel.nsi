; The Windows installer: Sondrel.exe and the command line sondrel-convert.exe
; into Program Files, a Start-menu
; shortcut with the program's icon, and an uninstaller registered with the
; system. Built by scripts/package-windows.sh, which passes:
;   /DEXE=<Sondrel.exe> /DCONSOLE_EXE=<sondrel-convert.exe> /DICON=<Sondrel.ico>
;   /DLICENSE=<LICENSE> /DNOTICES=<THIRD-PARTY-NOTICES.txt> /DOUTFILE=<setup.exe>
;   /DVERSION=<version of project() in CMakeLists.txt, four numbers>

; A 64-bit installer for a 64-bit program; it also runs where only 64-bit
; Windows programs can (a 64-bit-only Wine, for one).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "x64.nsh"

!define NAME "Sondrel"
!ifndef VERSION
    !error "VERSION is not defined: pass /DVERSION=<project version>"
!endif
!define PUBLISHER "The Sondrel developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${NAME}"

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

Section "Install"
    SetShellVarContext all
    SetOutPath "$INSTDIR"
    File "/oname=${NAME}.exe" "${EXE}"
    File "/oname=sondrel-convert.exe" "${CONSOLE_EXE}"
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
    Delete "$INSTDIR\sondrel-convert.exe"
    Delete "$INSTDIR\LICENSE.txt"
    Delete "$INSTDIR\THIRD-PARTY-NOTICES.txt"
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
