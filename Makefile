# make run    build, then start korvane.exe under Wine (own Xvfb when $DISPLAY is unset) and
#             leave a screenshot in build/korvane-window.png
# make test   build both halves and run every test (native and under Wine)
# make bench  speed ratios, one "name: value" line each
# make fuzz   the decoders' libFuzzer targets (FUZZ_SECONDS each)
# make dist   build/dist/korvane-VERSION-win64.zip (korvane.exe, korvane-avatar.exe, their documents) and SHA256SUMS
# make dist-check  two clean clones of HEAD in two folders must give the same korvane.exe and zip
BUILD       ?= build
NATIVE      := $(BUILD)/native
WINDOWS     := $(BUILD)/windows
RELEASE     := $(BUILD)/native-release
FUZZDIR     := $(BUILD)/fuzz
DIST        := $(BUILD)/dist
JPEG_MINGW  := $(BUILD)/libjpeg-mingw
ZLIB_MINGW  := $(BUILD)/zlib-mingw
PNG_MINGW   := $(BUILD)/libpng-mingw
WEBP_MINGW  := $(BUILD)/libwebp-mingw
JOBS        ?= 2
FUZZ_SECONDS ?= 600
TOOLCHAIN   := $(CURDIR)/cmake/mingw-w64-x86_64.cmake

.PHONY: all setup native windows release test run readme-pictures bench fuzz dist dist-check clean
all: native windows

setup:
	@bash tools/setup.sh

native: setup
	@cmake -S . -B $(NATIVE) -DKORVANE_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(NATIVE) -j $(JOBS)

release: setup
	@cmake -S . -B $(RELEASE) -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

# Built to be the same in any folder on any day: the C objects get no folder names; the build
# string libjpeg-turbo stamps into its version text is the source package's date, not today's;
# NASM writes each source's full path into its object's symbol table and cannot map it, so those
# debugging symbols are stripped after the install.
$(JPEG_MINGW)/install/lib/libjpeg.a:
	@bash tools/setup.sh
	@echo "building static libjpeg-turbo for mingw (cached in $(JPEG_MINGW))"
	@SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(BUILD)/src/libjpeg-turbo/debian/changelog -S Timestamp) \
	  cmake -S $(BUILD)/src/libjpeg-turbo -B $(JPEG_MINGW)/build -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF \
	  -DWITH_SIMD=ON -DREQUIRE_SIMD=ON -DCMAKE_ASM_NASM_COMPILER=nasm \
	  -DCMAKE_C_FLAGS="-ffile-prefix-map=$(CURDIR)/=" \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(JPEG_MINGW)/install >$(JPEG_MINGW).log 2>&1
	@cmake --build $(JPEG_MINGW)/build -j $(JOBS) >>$(JPEG_MINGW).log 2>&1
	@cmake --install $(JPEG_MINGW)/build >>$(JPEG_MINGW).log 2>&1
	@x86_64-w64-mingw32-strip --strip-debug $@

# zlib and libpng, static for mingw, built the same way: no folder names in the objects, the
# package's date for anything stamped, archives without times. Only zlib's static target is built
# (its shared one wants a resource file the Debian source leaves out), so it is installed by hand.
$(ZLIB_MINGW)/install/lib/libz.a:
	@bash tools/setup.sh
	@echo "building static zlib for mingw (cached in $(ZLIB_MINGW))"
	@SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(BUILD)/src/zlib/debian/changelog -S Timestamp) \
	  cmake -S $(BUILD)/src/zlib -B $(ZLIB_MINGW)/build -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-ffile-prefix-map=$(CURDIR)/=" >$(ZLIB_MINGW).log 2>&1
	@cmake --build $(ZLIB_MINGW)/build -j $(JOBS) --target zlibstatic >>$(ZLIB_MINGW).log 2>&1
	@mkdir -p $(ZLIB_MINGW)/install/lib $(ZLIB_MINGW)/install/include
	@cp $(BUILD)/src/zlib/zlib.h $(ZLIB_MINGW)/build/zconf.h $(ZLIB_MINGW)/install/include/
	@cp $(ZLIB_MINGW)/build/libzlibstatic.a $@
	@x86_64-w64-mingw32-strip --strip-debug $@

$(PNG_MINGW)/install/lib/libpng.a: $(ZLIB_MINGW)/install/lib/libz.a $(TOOLCHAIN)
	@echo "building static libpng for mingw (cached in $(PNG_MINGW))"
	@rm -rf $(PNG_MINGW)/build $(PNG_MINGW)/install
	@SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(BUILD)/src/libpng/debian/changelog -S Timestamp) \
	  cmake -S $(BUILD)/src/libpng -B $(PNG_MINGW)/build -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
	  -DZLIB_LIBRARY=$(CURDIR)/$(ZLIB_MINGW)/install/lib/libz.a -DZLIB_INCLUDE_DIR=$(CURDIR)/$(ZLIB_MINGW)/install/include \
	  -DCMAKE_C_FLAGS="-ffile-prefix-map=$(CURDIR)/=" \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(PNG_MINGW)/install >$(PNG_MINGW).log 2>&1
	@cmake --build $(PNG_MINGW)/build -j $(JOBS) >>$(PNG_MINGW).log 2>&1
	@cmake --install $(PNG_MINGW)/build >>$(PNG_MINGW).log 2>&1
	@x86_64-w64-mingw32-strip --strip-debug $@

# Static libwebp and its demux library, built the same way from Debian's source package: no
# folder names in the objects (assertions are compiled out in Release), no threads (one picture
# is decoded on one thread). Only a source that carries the fix for the 2023 overflow of the
# lossless decoder's Huffman tables is built: Debian's 1.2.4 has it as CVE-2023-4863.patch, which
# brings VP8LHuffmanTablesAllocate.
$(WEBP_MINGW)/install/lib/libwebp.a:
	@bash tools/setup.sh
	@grep -q VP8LHuffmanTablesAllocate $(BUILD)/src/libwebp/src/utils/huffman_utils.h || \
	  { echo "libwebp source without the Huffman table fix (CVE-2023-4863)" >&2; exit 1; }
	@echo "building static libwebp for mingw (cached in $(WEBP_MINGW))"
	@SOURCE_DATE_EPOCH=$$(dpkg-parsechangelog -l $(BUILD)/src/libwebp/debian/changelog -S Timestamp) \
	  cmake -S $(BUILD)/src/libwebp -B $(WEBP_MINGW)/build -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) \
	  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DWEBP_USE_THREAD=OFF \
	  -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_GIF2WEBP=OFF \
	  -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_WEBPMUX=OFF \
	  -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF \
	  -DCMAKE_C_FLAGS="-ffile-prefix-map=$(CURDIR)/=" \
	  -DCMAKE_INSTALL_PREFIX=$(CURDIR)/$(WEBP_MINGW)/install >$(WEBP_MINGW).log 2>&1
	@cmake --build $(WEBP_MINGW)/build -j $(JOBS) >>$(WEBP_MINGW).log 2>&1
	@cmake --install $(WEBP_MINGW)/build >>$(WEBP_MINGW).log 2>&1
	@x86_64-w64-mingw32-strip --strip-debug $(WEBP_MINGW)/install/lib/*.a

CONFIGURE_WINDOWS = cmake -S . -B $(WINDOWS) -DCMAKE_TOOLCHAIN_FILE=$(TOOLCHAIN) -DCMAKE_BUILD_TYPE=Release \
	  -DKORVANE_JPEG_PREFIX=$(CURDIR)/$(JPEG_MINGW)/install \
	  -DKORVANE_ZLIB_PREFIX=$(CURDIR)/$(ZLIB_MINGW)/install -DKORVANE_PNG_PREFIX=$(CURDIR)/$(PNG_MINGW)/install \
	  -DKORVANE_WEBP_PREFIX=$(CURDIR)/$(WEBP_MINGW)/install >/dev/null
MINGW_LIBRARIES = $(JPEG_MINGW)/install/lib/libjpeg.a $(PNG_MINGW)/install/lib/libpng.a $(WEBP_MINGW)/install/lib/libwebp.a

windows: setup $(MINGW_LIBRARIES)
	@$(CONFIGURE_WINDOWS)
	@cmake --build $(WINDOWS) -j $(JOBS)

test: native windows
	@tools/with-display.sh tools/run-tests.sh $(NATIVE) $(WINDOWS)

run: windows
	@tools/with-display.sh tools/run-app.sh $(WINDOWS)/korvane.exe $(BUILD)/korvane-window.png

# The README's pictures, made anew from the program as built (run again whenever the window changes).
readme-pictures: windows
	@tools/with-display.sh tools/readme-pictures.sh $(WINDOWS) docs

bench: release windows
	@tools/with-display.sh tools/run-bench.sh $(RELEASE) $(WINDOWS)

# The archive refuses an executable that still names a folder of this checkout (a libjpeg
# cache from before the folder names were removed, say): it could not be rebuilt bit for bit.
dist: setup $(MINGW_LIBRARIES)
	@$(CONFIGURE_WINDOWS)
	@cmake --build $(WINDOWS) -j $(JOBS) --target korvane korvane-avatar
	@python3 tools/make-dist.py --version $$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' $(WINDOWS)/CMakeCache.txt) \
	  --exe $(WINDOWS)/korvane.exe --tool $(WINDOWS)/korvane-avatar.exe --out $(DIST) \
	  --forbid $(CURDIR) --forbid $$(realpath $(JPEG_MINGW)) --forbid $$(realpath $(ZLIB_MINGW)) \
	  --forbid $$(realpath $(PNG_MINGW)) --forbid $$(realpath $(WEBP_MINGW)) --forbid $$(realpath $(BUILD)/src)

dist-check:
	@tools/check-reproducible.sh

fuzz: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZDIR) -DKORVANE_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(FUZZDIR) -j $(JOBS)
	@tools/run-fuzz.sh $(FUZZDIR) $(FUZZ_SECONDS)

clean:
	rm -rf $(NATIVE) $(WINDOWS) $(RELEASE) $(FUZZDIR)
