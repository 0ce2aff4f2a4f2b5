# SPDX-License-Identifier: GPL-3.0-or-later
# A Debian package of the installed files (cpack -G DEB in the build directory). Its
# dependencies are what the executable links, found by dpkg-shlibdeps, and the console
# font, which is read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvak)
set(CPACK_PACKAGE_VENDOR "Torvak developers")
set(CPACK_PACKAGE_CONTACT "Torvak developers <torvak@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Feld-Hell (Hellschreiber) station with a Morse transmit mode")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Receives Feld-Hell and draws it as a grey-scale raster, and sends Feld-Hell or\nMorse. The radio is wired to a printer port (a detector, and a keying transistor\non the data lines) or to a sound card, which also gives Slow Hell, Hell X5 and\nX9 and FSK-Hell; the rig is switched by its VOX, a serial port's RTS or DTR\nline, or its own PTT through Hamlib. Captures and replays receptions. Runs in a\nwindow or headless from a script; without a radio it receives a simulated band.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_STRIP_FILES ON)
include(CPack)
