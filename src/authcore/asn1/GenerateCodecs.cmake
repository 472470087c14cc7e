# Runs asn1c over the module into OUT; its chatter goes to OUT/asn1c.log.
file(MAKE_DIRECTORY ${OUT})
execute_process(
  COMMAND ${ASN1C} -fwide-types -fcompound-names -fincludes-quoted -fno-include-deps ${MODULE}
  WORKING_DIRECTORY ${OUT}
  RESULT_VARIABLE rc
  OUTPUT_FILE ${OUT}/asn1c.log
  ERROR_FILE ${OUT}/asn1c.err)
if(NOT rc EQUAL 0)
  file(READ ${OUT}/asn1c.err err)
  message(FATAL_ERROR "asn1c failed (${rc}): ${err}")
endif()
file(REMOVE ${OUT}/converter-sample.c ${OUT}/Makefile.am.sample)

# Two spots of the run time do signed or oversized shifts on values taken from damaged input
# (undefined behaviour in C); they are rewritten to the same checks on unsigned values.
function(patch_runtime file old new)
  file(READ ${OUT}/${file} text)
  string(REPLACE "${old}" "${new}" patched "${text}")
  if(patched STREQUAL text)
    message(FATAL_ERROR "asn1c run time: expected code not found in ${file}: ${old}")
  endif()
  file(WRITE ${OUT}/${file} "${patched}")
endfunction()
# A BIT STRING's unused-bits count above 7 would shift past the width of int.
patch_runtime(OCTET_STRING.c
  "st->buf[st->size-1] &= 0xff << st->bits_unused;"
  "st->buf[st->size-1] &= (st->bits_unused < 8) ? (0xff << st->bits_unused) : 0;")
# A long-form length is accumulated unsigned; the range check that follows still applies.
patch_runtime(ber_tlv_length.c
  "len = (len << 8) | *buf;"
  "len = (ber_tlv_len_t)(((size_t)len << 8) | *buf);")
