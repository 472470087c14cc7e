/*
 * Makes a small certificate chain for local TLS and stores it as PEM files. Ensure returns early
 * when the set is there; otherwise it makes two keys, lets Make_Certificate build the self-signed
 * authority and then the server certificate signed by it, and writes them with Write_Pem. The
 * files are prepared beside the target folder and moved in by a rename, so concurrent starts share
 * one matching set. The authority's private key lives only in memory during this call, so a set
 * with a missing file is replaced as a whole, not completed.
 */
#include "sim/ccs/Simulated_CCS_Authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "foundation/Files.h"

namespace sim::ccs {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// The context supplies the keys that some values refer to: "hash" is computed from the
// certificate's own public key, and "keyid" is copied from the issuer's subject key identifier.
// X509_add_ext stores a copy, so the extension is freed here in both cases.
bool Add_Extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (!extension) return false;
  const bool added = X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

// A null issuer makes the certificate self-signed, with its own name as issuer and its own key as
// signing key. An empty pointer is returned when one of the steps fails.
Certificate Make_Certificate(EVP_PKEY* key, const char* common_Name, X509* issuer, EVP_PKEY* issuer_Key, long serial,
                             bool authority) {
  Certificate certificate(X509_new(), &X509_free);
  if (!certificate) return certificate;
  X509* c = certificate.get();
  // The version field counts from zero, so 2 means version 3, which extensions require. Validity
  // starts 86400 seconds, one day, in the past to tolerate clocks that differ a little, and ends
  // 3650 days ahead. The public key has to be set before the extensions that derive from it.
  bool good = X509_set_version(c, 2) == 1 && ASN1_INTEGER_set(X509_get_serialNumber(c), serial) == 1 &&
              X509_gmtime_adj(X509_getm_notBefore(c), -86400) && X509_gmtime_adj(X509_getm_notAfter(c), 3650L * 86400) &&
              X509_set_pubkey(c, key) == 1;
  X509_NAME* name = X509_get_subject_name(c);
  good = good && X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                                            reinterpret_cast<const unsigned char*>(common_Name), -1, -1, 0) == 1;
  good = good && X509_set_issuer_name(c, issuer ? X509_get_subject_name(issuer) : name) == 1;
  X509* signer = issuer ? issuer : c;
  if (authority) {
    good = good && Add_Extension(c, signer, NID_basic_constraints, "critical,CA:TRUE") &&
           Add_Extension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign") &&
           Add_Extension(c, signer, NID_subject_key_identifier, "hash");
  } else {
    // Clients match the address they connect to against the alternative names, so both the IP
    // address and "localhost" are listed.
    good = good && Add_Extension(c, signer, NID_basic_constraints, "critical,CA:FALSE") &&
           Add_Extension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment") &&
           Add_Extension(c, signer, NID_ext_key_usage, "serverAuth") &&
           Add_Extension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost") &&
           Add_Extension(c, signer, NID_authority_key_identifier, "keyid");
  }
  // Signing comes last because the signature covers the fields set above. X509_sign returns the
  // signature's length, hence the test against 0.
  good = good && X509_sign(c, issuer_Key ? issuer_Key : key, EVP_sha256()) > 0;
  if (!good) certificate.reset();
  return certificate;
}

// `write` fills a memory buffer first, so a failed encoding leaves no file behind.
template <typename Write>
bool Write_Pem(const std::string& path, Write write) {
  BIO* bio = BIO_new(BIO_s_mem());
  if (!bio) return false;
  const bool written = write(bio);
  char* data = nullptr;
  // The data still belongs to the BIO, so it is copied into Bytes before BIO_free.
  const long length = BIO_get_mem_data(bio, &data);
  const bool stored = written && length > 0 &&
                      fnd::files::writeAtomically(path, fnd::Bytes(data, data + length), 0600).ok;
  BIO_free(bio);
  return stored;
}

}  // namespace

bool Simulated_CCS_Authority::Ensure(const std::string& folder, Simulated_CCS_Authority* authority, std::string* error) {
  auto fail = [&](const std::string& what) {
    if (error) *error = what;
    return false;
  };
  Simulated_CCS_Authority made{folder};
  // The paths are handed out before anything can fail, so only the return value tells whether the
  // files exist.
  if (authority) *authority = made;
  if (fnd::Status s = fnd::files::createDirectories(folder, 0700); !s) return fail("cannot make " + folder + ": " + s.message);
  // Applies the mode to a folder that was already there, too.
  fnd::files::setPermissions(folder, 0700);
  if (fnd::files::exists(made.caPath()) && fnd::files::exists(made.certificatePath()) && fnd::files::exists(made.keyPath()))
    return true;
  Key ca_Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  Key server_Key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
  if (!ca_Key || !server_Key) return fail("cannot make keys");
  Certificate ca = Make_Certificate(ca_Key.get(), "Simulated Configuration Server CA", nullptr, nullptr, 1, true);
  Certificate server = ca ? Make_Certificate(server_Key.get(), "127.0.0.1", ca.get(), ca_Key.get(), 2, false)
                          : Certificate(nullptr, &X509_free);
  if (!ca || !server) return fail("cannot make certificates");
  // The three files are made together in a staging folder that then takes the folder's place in
  // one rename, so processes that make the authority at the same time never mix their keys: the
  // first complete set wins and the others use it.
  std::string pattern = folder + ".staging-XXXXXX";
  // mkdtemp replaces the X characters in place and so needs a writable, NUL-terminated buffer. The
  // name beside the folder keeps both on one file system, which rename requires.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (!::mkdtemp(buffer.data())) return fail("cannot make a staging folder beside " + folder);
  const Simulated_CCS_Authority staged{buffer.data()};
  const bool stored =
      Write_Pem(staged.keyPath(), [&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, server_Key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
      }) &&
      Write_Pem(staged.certificatePath(), [&](BIO* bio) { return PEM_write_bio_X509(bio, server.get()) == 1; }) &&
      Write_Pem(staged.caPath(), [&](BIO* bio) { return PEM_write_bio_X509(bio, ca.get()) == 1; });
  // A rename onto a directory succeeds only when that directory is empty, as it is on a first
  // start; a set stored meanwhile by another process makes it fail.
  if (stored && ::rename(staged.folder.c_str(), folder.c_str()) == 0) return true;
  const bool complete =
      fnd::files::exists(made.caPath()) && fnd::files::exists(made.certificatePath()) && fnd::files::exists(made.keyPath());
  // An incomplete set left by an earlier failure is replaced.
  if (stored && !complete && fnd::files::removeTree(folder) && ::rename(staged.folder.c_str(), folder.c_str()) == 0) return true;
  // Reached when another process was first or storing failed. The staging folder goes, and the
  // last check accepts a set that appeared in the meantime.
  fnd::files::removeTree(staged.folder);
  if (fnd::files::exists(made.caPath()) && fnd::files::exists(made.certificatePath()) && fnd::files::exists(made.keyPath()))
    return true;
  return fail("cannot store certificates in " + folder);
}

}  // namespace sim::ccs
