@echo off
rem Runs korval.exe on the sample BBS beside this file: drive C: is the sample's drive_c folder.
setlocal
set KORVAL_DRIVE_C=%~dp0drive_c
set SFPATH=C:\SF
if not defined KORVAL_SITENAME set KORVAL_SITENAME=The Sample Board
cd /d "%~dp0drive_c\KORVAL"
"%~dp0..\korval.exe" %*
set code=%errorlevel%
echo.
echo korval.exe ended with exit code %code%; the bulletins are in %~dp0drive_c\SF\BULLETIN
dir /b "%~dp0drive_c\SF\BULLETIN"
exit /b %code%
