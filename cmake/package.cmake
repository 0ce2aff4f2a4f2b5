# A Debian package of the installed files (cpack -G DEB in the build directory). Its
# dependencies are what the executable links, found by dpkg-shlibdeps, and the console
# font, which is read at run time.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME torvak)
set(CPACK_PACKAGE_VENDOR "Torvak developers")
set(CPACK_PACKAGE_CONTACT "Torvak developers <torvak@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Feld-Hell (Hellschreiber) station with a Morse transmit mode")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Keys a transmitter in Feld-Hell or Morse through a printer port, receives Hell\nfrom a detector on the same port and draws it as a grey-scale raster, captures\nand replays what it received. Runs in a window or headless from a script.")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "console-data")
set(CPACK_STRIP_FILES ON)
include(CPack)
