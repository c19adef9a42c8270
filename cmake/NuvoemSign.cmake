# Signs files with Authenticode (SHA-256) through osslsigncode: the installed
# NUVOEM.dll and nuvoem-tag.exe when `cmake --install` lays them out and when
# CPack lays out the runtime archive (included by the install script, after
# the images are installed and stripped), and the MSI once CPack has made it
# (cmake/NuvoemMsi.cmake). NUVOEM_SIGN_FILES names the files, by absolute
# path; a file that is not there is skipped (a build without the sample host).
#
# The settings (NUVOEM_SIGN_SETTINGS) are the ones the build was configured
# with (NUVOEM_SIGN_CONFIGURED_CERT and the rest); the same names in the
# environment of the install or of cpack win, so that a release job signs
# with a key the build never saw:
#   NUVOEM_SIGN_CERT           the certificate with its chain (PEM or DER), or
#                              a PKCS#12 file (.pfx, .p12) with the key in it
#   NUVOEM_SIGN_KEY            the certificate's private key (PEM or DER); not
#                              with a PKCS#12 file
#   NUVOEM_SIGN_PASSWORD_FILE  a file that holds the key's password
#   NUVOEM_SIGN_TIMESTAMP_URL  RFC 3161 time-stamp servers, tried in order
#                              (separated by ';', ',' or spaces); empty: none
#   NUVOEM_SIGN_TIMEOUT        seconds one signing waits for one server
# Without a certificate nothing is signed and the installed bytes are the
# built ones.
#
# Each file is signed into a temporary file that replaces it only once
# signed. A server that fails (refuses, answers wrongly or not within the
# timeout) is not asked again for the other files; when no server is left,
# or the signing fails otherwise, every file of the list is removed, so
# that no unsigned image stays in the install prefix or the archive, and
# the install (and so cpack) fails with the reasons.
set(NUVOEM_SIGN_DEFAULT_TIMEOUT 15)
foreach(setting IN LISTS NUVOEM_SIGN_SETTINGS)
    if(DEFINED ENV{NUVOEM_SIGN_${setting}})
        set(NUVOEM_SIGN_${setting} "$ENV{NUVOEM_SIGN_${setting}}")
    else()
        set(NUVOEM_SIGN_${setting} "${NUVOEM_SIGN_CONFIGURED_${setting}}")
    endif()
endforeach()
if(NOT NUVOEM_SIGN_CERT)
    return()
endif()

function(nuvoem_sign_fail reason)
    foreach(file IN LISTS NUVOEM_SIGN_FILES)
        file(REMOVE "${file}" "${file}.signing")
    endforeach()
    message(FATAL_ERROR "Signing failed, the unsigned files removed (${NUVOEM_SIGN_FILES}):\n${reason}")
endfunction()

if(NOT NUVOEM_SIGN_TIMEOUT)
    set(NUVOEM_SIGN_TIMEOUT ${NUVOEM_SIGN_DEFAULT_TIMEOUT})
elseif(NOT NUVOEM_SIGN_TIMEOUT MATCHES "^[1-9][0-9]*$")
    nuvoem_sign_fail("NUVOEM_SIGN_TIMEOUT is '${NUVOEM_SIGN_TIMEOUT}', not a number of seconds")
endif()
find_program(NUVOEM_OSSLSIGNCODE osslsigncode)
if(NOT NUVOEM_OSSLSIGNCODE)
    nuvoem_sign_fail("osslsigncode not found: it signs the images (tools/install-deps.sh installs it)")
endif()
if(NUVOEM_SIGN_CERT MATCHES "\\.([pP][fF][xX]|[pP]12)$")
    if(NUVOEM_SIGN_KEY)
        nuvoem_sign_fail("NUVOEM_SIGN_CERT is a PKCS#12 file, which holds the key: leave NUVOEM_SIGN_KEY empty")
    endif()
    set(options -pkcs12 "${NUVOEM_SIGN_CERT}")
elseif(NOT NUVOEM_SIGN_KEY)
    nuvoem_sign_fail("NUVOEM_SIGN_CERT is set but NUVOEM_SIGN_KEY, the certificate's private key, is not")
else()
    set(options -certs "${NUVOEM_SIGN_CERT}" -key "${NUVOEM_SIGN_KEY}")
endif()
list(APPEND options -h sha256)
if(NUVOEM_SIGN_PASSWORD_FILE)
    list(APPEND options -readpass "${NUVOEM_SIGN_PASSWORD_FILE}")
endif()
string(REGEX REPLACE "[ \t\n,;]+" ";" servers "${NUVOEM_SIGN_TIMESTAMP_URL}")
list(REMOVE_ITEM servers "")
set(timestamped FALSE)
if(servers)
    set(timestamped TRUE)
endif()

foreach(file IN LISTS NUVOEM_SIGN_FILES)
    if(NOT EXISTS "${file}")
        continue()
    endif()
    # Without servers one attempt, bounded all the same.
    if(timestamped)
        set(attempts ${servers})
    else()
        set(attempts "-")
    endif()
    set(signed FALSE)
    set(reasons "")
    foreach(server IN LISTS attempts)
        set(timestamp "")
        if(timestamped)
            set(timestamp -ts "${server}")
        endif()
        file(REMOVE "${file}.signing")
        execute_process(COMMAND "${NUVOEM_OSSLSIGNCODE}" sign ${options} ${timestamp} -in "${file}" -out "${file}.signing"
                        TIMEOUT ${NUVOEM_SIGN_TIMEOUT}
                        RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
        if(status EQUAL 0)
            file(RENAME "${file}.signing" "${file}")
            set(signed TRUE)
            break()
        endif()
        file(REMOVE "${file}.signing")
        if(NOT status MATCHES "^[0-9]+$")
            set(output "no answer within ${NUVOEM_SIGN_TIMEOUT} s (NUVOEM_SIGN_TIMEOUT): ${status}")
        endif()
        if(timestamped)
            string(APPEND reasons "time-stamp server ${server}: ${output}\n")
            list(REMOVE_ITEM servers "${server}")
        else()
            string(APPEND reasons "${output}\n")
            break()  # nothing a second attempt would change
        endif()
    endforeach()
    if(NOT signed)
        if(timestamped AND NOT servers)
            string(APPEND reasons "No time-stamp server left to try.\n")
        endif()
        nuvoem_sign_fail("osslsigncode could not sign ${file}:\n${reasons}")
    endif()
    message(STATUS "Signed: ${file}")
endforeach()
