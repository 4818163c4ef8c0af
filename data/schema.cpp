#include "schema.h"

namespace clinora {

QStringList schemaStatements()
{
    // Text compares without regard to case, as the clinic's original database did; dates and
    // times are ISO text so that ranges and ordering work.
    return {
        QStringLiteral("CREATE TABLE Usuarios ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(50) COLLATE NOCASE,"
                       "senha VARCHAR(255) COLLATE NOCASE,"
                       "nivel INTEGER,"
                       "medico VARCHAR(100) COLLATE NOCASE,"
                       "crm VARCHAR(30) COLLATE NOCASE,"
                       "endereco VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "telefone VARCHAR(30) COLLATE NOCASE,"
                       "email VARCHAR(100) COLLATE NOCASE,"
                       "cpf VARCHAR(20) COLLATE NOCASE,"
                       "rg VARCHAR(20) COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Pacientes ("
                       "inscricao INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "rua VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "tel VARCHAR(30) COLLATE NOCASE,"
                       "cpf VARCHAR(20) COLLATE NOCASE,"
                       "identidade VARCHAR(20) COLLATE NOCASE,"
                       "mae VARCHAR(100) COLLATE NOCASE,"
                       "pai VARCHAR(100) COLLATE NOCASE,"
                       "plano VARCHAR(50) COLLATE NOCASE,"
                       "nascimento VARCHAR(10) COLLATE NOCASE)"),
        QStringLiteral("CREATE TABLE Consultas ("
                       "Numero INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "Data DATE,"
                       "Cod_med INTEGER,"
                       "Cod_pac INTEGER,"
                       "Prontuario TEXT COLLATE NOCASE,"
                       "Anamnese TEXT COLLATE NOCASE,"
                       "Hora TIME,"
                       "Pagamento VARCHAR(50) COLLATE NOCASE,"
                       "Valor INTEGER)"),
        QStringLiteral("CREATE TABLE Exames ("
                       "cod INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "descricao TEXT COLLATE NOCASE,"
                       "arquivo VARCHAR(255) COLLATE NOCASE,"
                       "cod_pront INTEGER,"
                       "cod_paciente INTEGER)"),
        QStringLiteral("CREATE TABLE clinica ("
                       "id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       "nome VARCHAR(100) COLLATE NOCASE,"
                       "endereco VARCHAR(100) COLLATE NOCASE,"
                       "bairro VARCHAR(50) COLLATE NOCASE,"
                       "cidade VARCHAR(50) COLLATE NOCASE,"
                       "cep VARCHAR(20) COLLATE NOCASE,"
                       "telefone VARCHAR(30) COLLATE NOCASE,"
                       "documento VARCHAR(30) COLLATE NOCASE,"
                       "complemento VARCHAR(100) COLLATE NOCASE)"),
    };
}

QStringList schemaTables()
{
    return {QStringLiteral("Usuarios"), QStringLiteral("Pacientes"), QStringLiteral("Consultas"),
            QStringLiteral("Exames"), QStringLiteral("clinica")};
}

} // namespace clinora
