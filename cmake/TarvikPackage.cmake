# The Debian package tarvik_<version>_<arch>.deb, made by cpack from the
# install rules: both programs, the desktop entry, icon and metainfo, the
# manual pages, the bash completion, the copyright and the changelog. Its
# library dependencies come from dpkg-shlibdeps.
# The maintainer's address: TARVIK_PACKAGE_MAINTAINER_ADDRESS (data/CMakeLists.txt).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvik)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Tarvik developers <${TARVIK_PACKAGE_MAINTAINER_ADDRESS}>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sound-card impedance (LCR) meter")
# The long description; cpack puts the summary in front and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Tarvik turns an ordinary stereo sound card into an impedance meter for
inductors, capacitors and resistors. The output drives the part under test
in series with a known reference resistor; from the two inputs the complex
impedance at ten octave-spaced frequencies is estimated about once a second
and fitted with the equivalent circuit that describes the part (R, or R with
L or C in series or in parallel): the main value with its uncertainty, Q
and D, |Z| and phase at a spot frequency. A three-stage calibration
(offset, amplitude, then the ratio of the two inputs at every tone)
equalises the input channels, and the meter keeps the levels in range
through the sound card's mixer, giving every control back as it found it.
A multi-sine sweep gives impedance curves and loudspeaker parameters.

The package holds the window program (tarvik) and the command-line program
(tarvik-cli), which writes its readings as text, CSV or JSON (curves also
as .zma). A simulated sound card, the virtual bench, lets both run on any
machine.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The ALSA plugins reach the sound servers (pulse, pipewire devices); the
# window needs Qt's Wayland platform plugin on a Wayland desktop without
# XWayland (a plugin: dpkg-shlibdeps cannot see it).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libasound2-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
include(CPack)
