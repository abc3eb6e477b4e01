// Start-up of Brisora (the window arrives with app/UMain).
int main() { return 0; }
