// The main() of the programs that link one library whole and nothing above it; linking is the
// check, the program is never run.
int main() {
    return 0;
}
