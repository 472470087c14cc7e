// Keeps the foundation library non-empty while its facilities are added file by file.
namespace fnd {
const char* foundationName() { return "airdeck foundation"; }
}  // namespace fnd
