#pragma once
// ZVCertificateView: the certificate view of the certificate dialog: the subject and issuer common
// names, the expiry date and the SHA-1 thumbprint of one certificate, or nothing. Read-only.

#include <QLabel>
#include <QWidget>
#include <string>

#include "foundation/Bytes.h"

namespace wimax {

class ZVCertificateView : public QWidget {
 public:
  explicit ZVCertificateView(QWidget* parent = nullptr);

  // Shows the certificate (DER); bytes that are no certificate clear the view.
  void setCertificate(const fnd::Bytes& der);
  void clear();
  bool hasCertificate() const { return !mCertificate.empty(); }
  const fnd::Bytes& certificate() const { return mCertificate; }

  std::string subjectText() const { return mSubject->text().toStdString(); }
  std::string issuerText() const { return mIssuer->text().toStdString(); }
  std::string expiryText() const { return mExpiry->text().toStdString(); }
  std::string thumbprintText() const { return mThumbprint->text().toStdString(); }

 private:
  fnd::Bytes mCertificate;
  QLabel* mSubject;
  QLabel* mIssuer;
  QLabel* mExpiry;
  QLabel* mThumbprint;
};

}  // namespace wimax
