/*
 * Shows one certificate as four rows of selectable text. The constructor builds the labels,
 * setCertificate fills them from DER through a temporary ZVCertificate, and clear empties them
 * together with the kept bytes.
 */
#include "wimax/ZVCertificateView.h"

#include <QFormLayout>

#include "foundation/DateFormat.h"
#include "wimax/ZVCertificate.h"

namespace wimax {

namespace {

QLabel* row(QFormLayout* form, const char* title, const char* name) {
  auto* label = new QLabel();
  label->setObjectName(name);
  label->setTextInteractionFlags(Qt::TextSelectableByMouse);
  label->setWordWrap(true);
  // Adding the row hands the label to the form's widget, which then deletes it; the view keeps
  // plain pointers.
  form->addRow(QString::fromUtf8(title), label);
  return label;
}

}  // namespace

ZVCertificateView::ZVCertificateView(QWidget* parent) : QWidget(parent) {
  setObjectName("mCertView");
  auto* form = new QFormLayout(this);
  form->setContentsMargins(0, 0, 0, 0);
  mSubject = row(form, "Issued to:", "ZVCertificateView_Subject");
  mIssuer = row(form, "Issued by:", "ZVCertificateView_Issuer");
  mExpiry = row(form, "Expires:", "ZVCertificateView_Expiry");
  mThumbprint = row(form, "SHA-1:", "ZVCertificateView_Thumbprint");
}

void ZVCertificateView::setCertificate(const fnd::Bytes& der) {
  // Parsing comes first, so bad input can't leave the previous certificate on display.
  if (der.empty() || !platform::readCertificate(der)) {
    clear();
    return;
  }
  ZVCertificate certificate;
  certificate.setCertificateRef(der);
  mCertificate = der;
  mSubject->setText(QString::fromStdString(certificate.subjectFromCertRef().value_or("")));
  mIssuer->setText(QString::fromStdString(certificate.issuerFromCertRef().value_or("")));
  const std::optional<fnd::Date> expiry = certificate.expirationFromCertRef();
  // A field that can't be read becomes blank text, so nothing from the last certificate remains in
  // its row.
  mExpiry->setText(expiry ? QString::fromStdString(fnd::dateDescription(*expiry)) : QString());
  mThumbprint->setText(QString::fromStdString(certificate.thumbprintFromCertRef().value_or("")));
}

void ZVCertificateView::clear() {
  mCertificate.clear();
  for (QLabel* label : {mSubject, mIssuer, mExpiry, mThumbprint}) label->clear();
}

}  // namespace wimax
