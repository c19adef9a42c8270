# Signs the installed NUVOEM.dll and nuvoem-tag.exe with Authenticode
# (SHA-256) through osslsigncode, when `cmake --install` lays them out and
# when CPack lays out the ZIP. Included by the install script, after the
# images are installed (and stripped, with --strip). The settings are the
# ones the build was configured with (NUVOEM_SIGN_CERT and the rest); the
# same names in the environment of the install or of cpack win, so that a
# release job signs with a key the build never saw. Without a certificate
# nothing is signed and the installed bytes are the built ones.
foreach(setting CERT KEY PASSWORD_FILE TIMESTAMP_URL)
    if(DEFINED ENV{NUVOEM_SIGN_${setting}})
        set(NUVOEM_SIGN_${setting} "$ENV{NUVOEM_SIGN_${setting}}")
    else()
        set(NUVOEM_SIGN_${setting} "${NUVOEM_SIGN_CONFIGURED_${setting}}")
    endif()
endforeach()
if(NOT NUVOEM_SIGN_CERT)
    return()
endif()
if(NOT NUVOEM_SIGN_KEY)
    message(FATAL_ERROR "NUVOEM_SIGN_CERT is set but NUVOEM_SIGN_KEY, the certificate's private key, is not")
endif()
find_program(NUVOEM_OSSLSIGNCODE osslsigncode)
if(NOT NUVOEM_OSSLSIGNCODE)
    message(FATAL_ERROR "osslsigncode not found: it signs the images (tools/install-deps.sh installs it)")
endif()
set(options -certs "${NUVOEM_SIGN_CERT}" -key "${NUVOEM_SIGN_KEY}" -h sha256)
if(NUVOEM_SIGN_PASSWORD_FILE)
    list(APPEND options -readpass "${NUVOEM_SIGN_PASSWORD_FILE}")
endif()
if(NUVOEM_SIGN_TIMESTAMP_URL)
    list(APPEND options -ts "${NUVOEM_SIGN_TIMESTAMP_URL}")
endif()
foreach(name IN LISTS NUVOEM_SIGN_IMAGES)
    set(image "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${name}")
    if(NOT EXISTS "${image}")
        continue()  # a build without the sample host
    endif()
    execute_process(COMMAND "${NUVOEM_OSSLSIGNCODE}" sign ${options} -in "${image}" -out "${image}.signed"
                    RESULT_VARIABLE signed OUTPUT_VARIABLE output ERROR_VARIABLE output)
    if(NOT signed EQUAL 0)
        file(REMOVE "${image}.signed")
        message(FATAL_ERROR "osslsigncode could not sign ${image}:\n${output}")
    endif()
    file(RENAME "${image}.signed" "${image}")
    message(STATUS "Signed: ${image}")
endforeach()
