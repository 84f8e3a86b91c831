// The empty program each library of the program is linked into alone (see CMakeLists.txt).
int main() { return 0; }
