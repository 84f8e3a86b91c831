// Anchors the test-support library, which otherwise holds only what the tests put in it.
namespace tavrik::test {
int support_library_anchor = 0;
}  // namespace tavrik::test
