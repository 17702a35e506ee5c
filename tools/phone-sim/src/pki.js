// Test PKI: one CA that signs the servers' certificate, the phone's broker
// certificate and every desktop's client certificate.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import forge from 'node-forge';

const { pki, md } = forge;
const DAY_MS = 24 * 60 * 60 * 1000;

function serialNumber() {
  // A positive serial: clear the top bit so DER never reads it as negative.
  const bytes = forge.random.getBytesSync(16);
  return (String.fromCharCode(bytes.charCodeAt(0) & 0x7f) + bytes.slice(1))
    .split('')
    .map((c) => c.charCodeAt(0).toString(16).padStart(2, '0'))
    .join('');
}

function newCertificate(publicKey, commonName, issuer, days) {
  const cert = pki.createCertificate();
  cert.publicKey = publicKey;
  cert.serialNumber = serialNumber();
  // Backdated a little so a clock a few minutes off does not reject it.
  cert.validity.notBefore = new Date(Date.now() - 60 * 60 * 1000);
  cert.validity.notAfter = new Date(Date.now() + days * DAY_MS);
  cert.setSubject([{ name: 'commonName', value: commonName }]);
  cert.setIssuer(issuer ?? cert.subject.attributes);
  return cert;
}

// Node's own generator is many times faster than forge's; forge only signs.
export function generateKeyPair() {
  const { privateKey } = crypto.generateKeyPairSync('rsa', { modulusLength: 2048, publicExponent: 0x10001 });
  const forgeKey = pki.privateKeyFromPem(privateKey.export({ format: 'pem', type: 'pkcs1' }));
  return { privateKey: forgeKey, publicKey: pki.setRsaPublicKey(forgeKey.n, forgeKey.e) };
}

export function createCa() {
  const keys = generateKeyPair();
  const cert = newCertificate(keys.publicKey, 'Vexora Test CA', null, 3650);
  cert.setExtensions([
    { name: 'basicConstraints', cA: true, critical: true },
    { name: 'keyUsage', keyCertSign: true, cRLSign: true, critical: true },
    { name: 'subjectKeyIdentifier' },
  ]);
  cert.sign(keys.privateKey, md.sha256.create());
  return { cert, key: keys.privateKey };
}

export function loadCa(certPath, keyPath) {
  const cert = pki.certificateFromPem(fs.readFileSync(certPath, 'utf8'));
  const key = pki.privateKeyFromPem(fs.readFileSync(keyPath, 'utf8'));
  return { cert, key };
}

export function writeCa(ca, dir) {
  fs.mkdirSync(dir, { recursive: true });
  const certPath = path.join(dir, 'ca.pem');
  const keyPath = path.join(dir, 'ca-key.pem');
  fs.writeFileSync(certPath, pki.certificateToPem(ca.cert));
  fs.writeFileSync(keyPath, pki.privateKeyToPem(ca.key), { mode: 0o600 });
  return { certPath, keyPath };
}

function issue(ca, publicKey, commonName, extensions) {
  const cert = newCertificate(publicKey, commonName, ca.cert.subject.attributes, 365);
  cert.setExtensions([
    { name: 'basicConstraints', cA: false },
    { name: 'authorityKeyIdentifier', keyIdentifier: ca.cert.generateSubjectKeyIdentifier().getBytes() },
    ...extensions,
  ]);
  cert.sign(ca.key, md.sha256.create());
  return cert;
}

// Server certificate for every loopback service (pairing API, object server, broker).
export function issueServerCertificate(ca) {
  const keys = generateKeyPair();
  const cert = issue(ca, keys.publicKey, '127.0.0.1', [
    { name: 'keyUsage', digitalSignature: true, keyEncipherment: true, critical: true },
    { name: 'extKeyUsage', serverAuth: true },
    {
      name: 'subjectAltName',
      altNames: [
        { type: 7, ip: '127.0.0.1' },
        { type: 2, value: 'localhost' },
      ],
    },
  ]);
  return { certPem: pki.certificateToPem(cert), keyPem: pki.privateKeyToPem(keys.privateKey) };
}

function clientExtensions() {
  return [
    { name: 'keyUsage', digitalSignature: true, keyEncipherment: true, critical: true },
    { name: 'extKeyUsage', clientAuth: true },
  ];
}

// Client certificate for a public key that someone else holds the private half of.
export function issueClientCertificateFor(ca, publicKeyPem, commonName) {
  const publicKey = pki.publicKeyFromPem(publicKeyPem);
  return pki.certificateToPem(issue(ca, publicKey, commonName, clientExtensions()));
}

export function issueClientKeyAndCertificate(ca, commonName) {
  const keys = generateKeyPair();
  const cert = issue(ca, keys.publicKey, commonName, clientExtensions());
  return { certPem: pki.certificateToPem(cert), keyPem: pki.privateKeyToPem(keys.privateKey) };
}

export function caPem(ca) {
  return pki.certificateToPem(ca.cert);
}
